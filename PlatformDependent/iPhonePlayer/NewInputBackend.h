// The platform backend of the event-based input system: registers the touchscreen, pen, keyboard,
// motion sensors and game controllers with the input module, each with a JSON description, and
// queues a packed state event whenever one of them changes. Runs beside the legacy touch and key
// path, which feeds it; it exists only when the player settings enable native input backends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Modules/Input/InputEvents.h"

struct UIKitTouch;
struct UIKitKeyCommand;
struct NewInputContext;

constexpr int32_t kNewInputKeyTableSize = 311;

// The context of the engine input module (null while the backend does not run).
NewInputContext* GetNewInputContext();
NewInputContext* CreateNewInputContext();
void DestroyNewInputContext(NewInputContext* context);

// Registers every device the platform has and announces the input system. Answers true.
bool InitNewInputBackend(NewInputContext& context);
// Removes the motion devices and controller observers and tells the input system it shut down.
void ShutdownNewInputBackend(NewInputContext& context);

// One touch callback: each touch becomes a touchscreen (or pen) state event.
void QueueTouchEvents(NewInputContext& context, const UIKitTouch* touches, size_t count);
// An engine key went down or up: the keyboard device's key bit follows.
void SetKeyboardDeviceKey(NewInputContext& context, int32_t keyCode, bool down);
// A key command's text as text events of the keyboard device.
void QueueKeyCommandText(NewInputContext& context, const UIKitKeyCommand& command);
// Controllers were connected or disconnected: registers the new ones and removes the gone ones.
void RefreshControllerDevices(NewInputContext& context);

// The device key number of an engine key code (0: none); for codes above the table, 0.
int32_t NewInputKeyNumber(const NewInputContext& context, int32_t keyCode);
// Seconds on the input system's clock for a platform event timestamp.
double ToInputTime(double timestamp);
// Device ids of the context's devices (0 when not registered), for the engine and tests.
int32_t NewInputTouchscreenId(const NewInputContext& context);
int32_t NewInputPenId(const NewInputContext& context);
int32_t NewInputKeyboardId(const NewInputContext& context);
// Device ids of the connected controllers, in registration order; returns how many were written.
size_t NewInputControllerIds(const NewInputContext& context, int32_t* ids, size_t capacity);
// The command entry of a motion device (0 accelerometer, 1 gyroscope, 2 device motion); null
// when the device does not have that sensor.
InputDeviceCallbacks* NewInputMotionDevice(const NewInputContext& context, int kind);
// The motion manager the backend reads its sensors through (null before it started).
class CMMotionManager* NewInputMotionManager(const NewInputContext& context);
