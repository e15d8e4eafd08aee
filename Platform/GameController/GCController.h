// The connected game controllers as the engine polls them: vendor, connection, the profiles a
// controller offers (extended gamepad, standard gamepad, motion) and each element's state.
// The platform's controller source fills the records and the list.
#pragma once

#include <cstddef>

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

struct GCController
{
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
};

// The controller list of the process; empty when controller support is missing.
struct GCControllerList
{
    bool frameworkLoaded = true;
    GCController* const* controllers = nullptr;
    size_t count = 0;
};
