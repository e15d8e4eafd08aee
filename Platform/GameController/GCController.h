// The connected game controllers as the engine polls them: vendor, connection, the profiles a
// controller offers (extended gamepad, standard gamepad, motion) and each element's state.
// The platform's controller source fills the records and the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/CoreMotion/CMMotionManager.h"

struct GCControllerButtonInput
{
    bool isPressed = false;
    float value = 0.0f;
};

struct GCControllerAxes
{
    float x = 0.0f;
    float y = 0.0f;
};

struct GCMotion
{
    // False for a profile that does not answer hasAttitudeAndRotationRate at all.
    bool respondsToHasAttitudeAndRotationRate = true;
    bool hasAttitudeAndRotationRate = true;
    CMVector3 gravity;
    CMVector3 userAcceleration;
    CMVector3 rotationRate;
    CMQuaternion attitude;
};

// The elements a value-changed handler is told about.
enum GCControllerElement : int32_t
{
    kGCElementButtonA,
    kGCElementButtonB,
    kGCElementButtonX,
    kGCElementButtonY,
    kGCElementLeftShoulder,
    kGCElementRightShoulder,
    kGCElementLeftTrigger,
    kGCElementRightTrigger,
    kGCElementDpad,
    kGCElementLeftThumbstick,
    kGCElementRightThumbstick,
    kGCElementCount
};

struct GCController;
using GCValueChangedHandler = void (*)(void* user, GCController* controller, GCControllerElement element);
using GCPausedHandler = void (*)(void* user, GCController* controller);

struct GCController
{
    // Stays the same while the controller is connected; a reconnected controller gets a new one.
    uint64_t identity = 0;
    char vendorName[64] = "";
    bool isAttachedToDevice = false;
    bool hasExtendedGamepad = false;
    bool hasGamepad = false;
    bool hasMotion = false;
    // Set once the engine has installed its pause handler.
    bool hasPausedHandler = false;

    GCControllerAxes leftThumbstick;
    GCControllerAxes rightThumbstick;
    GCControllerAxes dpad;
    GCControllerButtonInput dpadUp, dpadRight, dpadDown, dpadLeft;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    GCMotion motion;

    // Handlers of the event-based input backend, called on the main thread by the source.
    GCValueChangedHandler valueChangedHandler = nullptr;
    void* valueChangedUser = nullptr;
    GCPausedHandler pausedHandler = nullptr;
    void* pausedUser = nullptr;
};

// The controller list of the process; empty when controller support is missing.
struct GCControllerList
{
    bool frameworkLoaded = true;
    GCController* const* controllers = nullptr;
    size_t count = 0;
};

// The controllers the framework reports to everyone (the live source publishes its list here),
// and the connect/disconnect notifications, delivered on the main thread.
void GCSetCurrentControllers(const GCControllerList* list);
const GCControllerList* GCCurrentControllers();
using GCControllerObserver = void (*)(void* user);
// A token for removing the observer; observers are told of every connect and disconnect.
int GCAddControllerObserver(GCControllerObserver observer, void* user);
void GCRemoveControllerObserver(int token);
void GCPostControllersChanged();
