// Motion sensors and game controllers for the legacy input manager: motion readings pulled once per
// frame and rotated to the content orientation, and controllers polled once per frame as numbered
// joysticks (axes, buttons, buttons as keys, and the aggregated "joystick button N" keys).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/GameController/GCController.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// ---- Engine sensor state ----
struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};
constexpr size_t kMaxAccelerationEvents = 120;

void AddAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
size_t GetAccelerationEventCount();
bool GetAccelerationEvent(size_t index, AccelerationEvent& out);
void GetCurrentAcceleration(float out[3]);

void StoreGyroRate(float x, float y, float z);
void StoreGyroUnbiasedRate(float x, float y, float z);
void StoreGravity(float x, float y, float z);
void StoreUserAcceleration(float x, float y, float z);
void StoreAttitude(float x, float y, float z, float w);
// The stored values: rate, unbiased rate, gravity, user acceleration (3 each), attitude (4).
void GetGyroRate(float out[3]);
void GetGyroUnbiasedRate(float out[3]);
void GetGravity(float out[3]);
void GetUserAcceleration(float out[3]);
void GetAttitude(float out[4]);
// Back to the start values (tests, a restarted player).
void ResetSensorState();

// ---- Motion manager (shell side) ----
// 1 portrait, 2 upside down, 3 landscape right, 4 landscape left; readings are rotated to it.
void SetContentOrientation(int orientation);
int GetContentOrientation();
CMVector3 CompensateVector(const CMVector3& v, int orientation);
CMQuaternion CompensateAttitude(const CMQuaternion& q, int orientation);

// Uses `manager` (owned by the caller) from now on; the gyroscope switch allows gyroscope and device
// motion; the accelerometer runs at `accelerometerFrequency` updates per second when at least 1.
void StartMotionSensors(CMMotionManager* manager, bool gyroscopeSwitch, int accelerometerFrequency);
void StopMotionSensors();
void ReadAccelerometer();
void ReadGyroscope();
bool IsGyroAvailable();

// ---- Game controllers ----
void SetControllerList(const GCControllerList* list);
void PollControllers();
// The pause handler of a controller: toggles the pause flag of its index (0..3).
void ControllerPausePressed(const GCController* controller);
void GetControllerNames(dynamic_array<core::string>& names);
// Forgets the loaded support, pause flags and the emulated attitude (tests, a restarted player).
void ResetControllerSupport();
// The rotation rate from the attitude change of `elapsed` seconds; zero for no elapsed time.
CMVector3 RotationRateFromAttitudes(const CMQuaternion& previous, const CMQuaternion& current, double elapsed);
// The shortest-arc rotation taking gravity to (0, 0, -1).
CMQuaternion AttitudeFromGravity(const CMVector3& gravity);
// Seconds for the attitude emulation; tests replace it (null restores the system clock).
void SetControllerClock(double (*clock)());
