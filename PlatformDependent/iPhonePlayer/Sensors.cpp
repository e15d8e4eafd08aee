#include "PlatformDependent/iPhonePlayer/Sensors.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// The engine input lock: the reset path clears the acceleration list.
Mutex s_InputLock;
AccelerationEvent s_AccelEvents[kMaxAccelerationEvents];
size_t s_AccelCount = 0;
uint32_t s_AccelFrame = 0;
double s_PreviousAccelTime = -1.0;
float s_Acceleration[3] = {};
float s_GyroRate[3] = {};
float s_GyroUnbiased[3] = {};
float s_Gravity[3] = {};
float s_UserAccel[3] = {};
float s_Attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void Set3(float* d, float x, float y, float z)
{
    d[0] = x;
    d[1] = y;
    d[2] = z;
}
void Copy(float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i];
}

void ClearAccelerationEventsLocked()
{
    s_AccelCount = 0;
    Set3(s_Acceleration, 0.0f, 0.0f, 0.0f);
}

int s_ContentOrientation = 1;
CMMotionManager* s_Motion = nullptr;

// Controllers.
constexpr int kButtonCount = 17; // BTN_COUNT
struct AggregatedButton
{
    int32_t key;
    bool pressed;
};
AggregatedButton s_Aggregated[kButtonCount];
bool s_ControllerSupportLoaded = false;
const GCControllerList* s_Controllers = nullptr;
bool s_PauseFlags[4] = {};
CMQuaternion s_PreviousAttitude;
double s_PreviousAttitudeTime = 0.0;
double (*s_ControllerClock)() = nullptr;

double ControllerNow()
{
    if (s_ControllerClock != nullptr)
        return s_ControllerClock();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool HasControllerList()
{
    return s_Controllers != nullptr && s_Controllers->frameworkLoaded;
}

void InitControllerSupport()
{
    if (s_ControllerSupportLoaded)
        return;
    s_ControllerSupportLoaded = true;
    char name[32];
    for (int i = 0; i < kButtonCount; ++i)
    {
        snprintf(name, sizeof(name), "joystick button %d", i);
        s_Aggregated[i] = AggregatedButton{EngineInputNameToCode(name), false};
    }
}

void EngineSetInputAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManager())
        input->SetJoystickPosition(joystick, axis, value);
}

void ReportControllerButton(int joystick, int number, bool pressed)
{
    char name[48];
    snprintf(name, sizeof(name), "joystick %d button %d", joystick, number);
    EngineSetKeyStateBoth(EngineInputNameToCode(name), pressed);
    AssertMsg(number < kButtonCount, "buttonNum < BTN_COUNT");
    if (number >= 0 && number < kButtonCount)
        s_Aggregated[number].pressed |= pressed;
}

void ReportControllerElement(int joystick, int number, const GCControllerButtonInput& button)
{
    ReportControllerButton(joystick, number, button.isPressed);
    EngineSetInputAxis(joystick, number, button.value);
}

CMQuaternion Multiply(const CMQuaternion& a, const CMQuaternion& b)
{
    CMQuaternion r;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return r;
}

void ReportMotion(int joystick, const GCMotion& motion)
{
    CMVector3 rate;
    CMQuaternion attitude;
    if (!motion.respondsToHasAttitudeAndRotationRate || motion.hasAttitudeAndRotationRate)
    {
        rate = motion.rotationRate;
        attitude = motion.attitude;
    }
    else
    {
        attitude = AttitudeFromGravity(motion.gravity);
        const double now = ControllerNow();
        rate = RotationRateFromAttitudes(s_PreviousAttitude, attitude, now - s_PreviousAttitudeTime);
        s_PreviousAttitude = attitude;
        s_PreviousAttitudeTime = now;
    }
    const CMVector3 vectors[3] = {motion.gravity, motion.userAcceleration, rate};
    for (int v = 0; v < 3; ++v)
    {
        EngineSetInputAxis(joystick, 15 + 3 * v, static_cast<float>(vectors[v].x));
        EngineSetInputAxis(joystick, 16 + 3 * v, static_cast<float>(vectors[v].y));
        EngineSetInputAxis(joystick, 17 + 3 * v, static_cast<float>(vectors[v].z));
    }
    EngineSetInputAxis(joystick, 24, static_cast<float>(attitude.x));
    EngineSetInputAxis(joystick, 25, static_cast<float>(attitude.y));
    EngineSetInputAxis(joystick, 26, static_cast<float>(attitude.z));
    EngineSetInputAxis(joystick, 27, static_cast<float>(attitude.w));
}
} // namespace

// ---- Engine sensor state ----

void AddAccelerationEvent(float x, float y, float z, double timestamp)
{
    Mutex::AutoLock lock(s_InputLock);
    const uint32_t frame = GetTouchInput().GetFrameCounter();
    if (s_AccelFrame != frame)
        ClearAccelerationEventsLocked();
    const float delta = s_PreviousAccelTime > 0.0 ? static_cast<float>(timestamp - s_PreviousAccelTime) : 0.0f;
    if (s_AccelCount < kMaxAccelerationEvents)
        s_AccelEvents[s_AccelCount++] = AccelerationEvent{x, y, z, delta};
    Set3(s_Acceleration, x, y, z);
    s_PreviousAccelTime = timestamp;
    s_AccelFrame = frame;
}

void ClearAccelerationEvents()
{
    Mutex::AutoLock lock(s_InputLock);
    ClearAccelerationEventsLocked();
}

size_t GetAccelerationEventCount()
{
    Mutex::AutoLock lock(s_InputLock);
    return s_AccelCount;
}

bool GetAccelerationEvent(size_t index, AccelerationEvent& out)
{
    Mutex::AutoLock lock(s_InputLock);
    if (index >= s_AccelCount)
        return false;
    out = s_AccelEvents[index];
    return true;
}

void GetCurrentAcceleration(float out[3]) { Copy(out, s_Acceleration, 3); }
void StoreGyroRate(float x, float y, float z) { Set3(s_GyroRate, x, y, z); }
void StoreGyroUnbiasedRate(float x, float y, float z) { Set3(s_GyroUnbiased, x, y, z); }
void StoreGravity(float x, float y, float z) { Set3(s_Gravity, x, y, z); }
void StoreUserAcceleration(float x, float y, float z) { Set3(s_UserAccel, x, y, z); }
void StoreAttitude(float x, float y, float z, float w)
{
    Set3(s_Attitude, x, y, z);
    s_Attitude[3] = w;
}
void GetGyroRate(float out[3]) { Copy(out, s_GyroRate, 3); }
void GetGyroUnbiasedRate(float out[3]) { Copy(out, s_GyroUnbiased, 3); }
void GetGravity(float out[3]) { Copy(out, s_Gravity, 3); }
void GetUserAcceleration(float out[3]) { Copy(out, s_UserAccel, 3); }
void GetAttitude(float out[4]) { Copy(out, s_Attitude, 4); }

void ResetSensorState()
{
    Mutex::AutoLock lock(s_InputLock);
    ClearAccelerationEventsLocked();
    s_AccelFrame = 0;
    s_PreviousAccelTime = -1.0;
    Set3(s_GyroRate, 0, 0, 0);
    Set3(s_GyroUnbiased, 0, 0, 0);
    Set3(s_Gravity, 0, 0, 0);
    Set3(s_UserAccel, 0, 0, 0);
    Set3(s_Attitude, 0, 0, 0);
    s_Attitude[3] = 1.0f;
}

// ---- Motion manager ----

void SetContentOrientation(int orientation) { s_ContentOrientation = orientation; }
int GetContentOrientation() { return s_ContentOrientation; }

CMVector3 CompensateVector(const CMVector3& v, int orientation)
{
    switch (orientation)
    {
        case 2: return CMVector3{-v.x, -v.y, v.z};
        case 3: return CMVector3{-v.y, v.x, v.z};
        case 4: return CMVector3{v.y, -v.x, v.z};
        default: return v;
    }
}

CMQuaternion CompensateAttitude(const CMQuaternion& q, int orientation)
{
    const double h = 0.70710677;
    switch (orientation)
    {
        case 2: return Multiply(q, CMQuaternion{0.0, 0.0, 1.0, 0.0});
        case 3: return Multiply(q, CMQuaternion{0.0, 0.0, h, -h});
        case 4: return Multiply(q, CMQuaternion{0.0, 0.0, -h, -h});
        default: return q;
    }
}

void StartMotionSensors(CMMotionManager* manager, bool gyroscopeSwitch, int accelerometerFrequency)
{
    if (manager == nullptr)
        return;
    const bool created = s_Motion != manager;
    s_Motion = manager;
    const double gyroInterval = 0.0;
    if (gyroscopeSwitch && s_Motion->isGyroAvailable)
    {
        s_Motion->startGyroUpdates();
        s_Motion->gyroUpdateInterval = gyroInterval;
    }
    if (gyroscopeSwitch && s_Motion->isDeviceMotionAvailable)
    {
        s_Motion->startDeviceMotionUpdates();
        s_Motion->deviceMotionUpdateInterval = gyroInterval;
    }
    if (created && s_Motion->isAccelerometerAvailable && accelerometerFrequency >= 1)
    {
        s_Motion->accelerometerUpdateInterval = 1.0 / accelerometerFrequency;
        s_Motion->startAccelerometerUpdates();
    }
}

void StopMotionSensors()
{
    if (s_Motion == nullptr)
        return;
    s_Motion->stopGyroUpdates();
    s_Motion->stopDeviceMotionUpdates();
    s_Motion->stopAccelerometerUpdates();
    s_Motion = nullptr;
}

void ReadAccelerometer()
{
    if (s_Motion == nullptr)
        return;
    const CMAccelerometerData* data = s_Motion->accelerometerData();
    if (data == nullptr)
        return;
    const CMVector3 a = CompensateVector(data->acceleration, s_ContentOrientation);
    AddAccelerationEvent(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), data->timestamp);
}

void ReadGyroscope()
{
    const CMGyroData* gyro = s_Motion != nullptr ? s_Motion->gyroData() : nullptr;
    const CMDeviceMotion* motion = s_Motion != nullptr ? s_Motion->deviceMotion() : nullptr;
    const CMGyroData noGyro;
    const CMDeviceMotion noMotion;
    if (gyro == nullptr)
        gyro = &noGyro;
    if (motion == nullptr)
        motion = &noMotion;
    const int o = s_ContentOrientation;
    CMVector3 v = CompensateVector(gyro->rotationRate, o);
    StoreGyroRate(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    v = CompensateVector(motion->rotationRate, o);
    StoreGyroUnbiasedRate(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    v = CompensateVector(motion->userAcceleration, o);
    StoreUserAcceleration(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    v = CompensateVector(motion->gravity, o);
    StoreGravity(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
    const CMQuaternion q = CompensateAttitude(motion->attitude, o);
    StoreAttitude(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w));
}

bool IsGyroAvailable()
{
    return s_Motion != nullptr && s_Motion->isGyroAvailable;
}

// ---- Game controllers ----

void SetControllerList(const GCControllerList* list) { s_Controllers = list; }
void SetControllerClock(double (*clock)()) { s_ControllerClock = clock; }

void ResetControllerSupport()
{
    s_ControllerSupportLoaded = false;
    for (bool& f : s_PauseFlags)
        f = false;
    s_PreviousAttitude = CMQuaternion();
    s_PreviousAttitudeTime = 0.0;
}

CMQuaternion AttitudeFromGravity(const CMVector3& g)
{
    const double gl = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    const double eps = 1.1920929e-7;
    if (gl < eps)
        return CMQuaternion();
    const double ax = g.x / gl, ay = g.y / gl, az = g.z / gl;
    const double bx = 0.0, by = 0.0, bz = -1.0;
    const double d = ax * bx + ay * by + az * bz;
    if (d >= 0.999999)
        return CMQuaternion();
    if (d < -0.999999)
        return CMQuaternion{0.0, 0.0, 1.0, 0.0};
    const double s = std::sqrt(2.0 * (d + 1.0));
    CMQuaternion q{(ay * bz - az * by) / s, (az * bx - ax * bz) / s, (ax * by - ay * bx) / s, s / 2.0};
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return CMQuaternion{q.x / n, q.y / n, q.z / n, q.w / n};
}

CMVector3 RotationRateFromAttitudes(const CMQuaternion& p, const CMQuaternion& q, double elapsed)
{
    // No time between two readings (or a clock that went back) gives no rate rather than a
    // division by zero or a rate of the wrong sign.
    if (!(elapsed > 0.0))
        return CMVector3();
    const double f = 1.0 / elapsed;
    const double n = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
    if (n <= 0.0)
        return CMVector3();
    const CMQuaternion inverse{-p.x / n, -p.y / n, -p.z / n, p.w / n};
    const CMQuaternion d = Multiply(inverse, q);
    double sinPitch = 2.0 * (d.w * d.x - d.y * d.z);
    sinPitch = sinPitch > 1.0 ? 1.0 : (sinPitch < -1.0 ? -1.0 : sinPitch);
    CMVector3 r;
    r.x = std::atan2(2.0 * (d.w * d.y + d.x * d.z), 1.0 - 2.0 * (d.x * d.x + d.y * d.y)) * f;
    r.y = std::asin(sinPitch) * f;
    r.z = std::atan2(2.0 * (d.x * d.y + d.w * d.z), 1.0 - 2.0 * (d.x * d.x + d.z * d.z)) * f;
    return r;
}

void ControllerPausePressed(const GCController* controller)
{
    if (!HasControllerList())
        return;
    for (size_t i = 0; i < s_Controllers->count && i < 4; ++i)
    {
        if (s_Controllers->controllers[i] == controller)
        {
            s_PauseFlags[i] = !s_PauseFlags[i];
            return;
        }
    }
}

void PollControllers()
{
    InitControllerSupport();
    for (AggregatedButton& b : s_Aggregated)
        b.pressed = false;

    const size_t count = HasControllerList() ? s_Controllers->count : 0;
    for (size_t i = 0; i < count; ++i)
    {
        GCController* c = s_Controllers->controllers[i];
        const int j = static_cast<int>(i) + 1;
        if (c == nullptr)
            continue;
        c->hasPausedHandler = true;
        if (c->hasExtendedGamepad)
        {
            EngineSetInputAxis(j, 0, c->leftThumbstick.x);
            EngineSetInputAxis(j, 1, -c->leftThumbstick.y);
            EngineSetInputAxis(j, 2, c->rightThumbstick.x);
            EngineSetInputAxis(j, 3, -c->rightThumbstick.y);
        }
        else if (c->hasGamepad)
        {
            EngineSetInputAxis(j, 0, c->dpad.x);
            EngineSetInputAxis(j, 1, -c->dpad.y);
        }
        if (c->hasExtendedGamepad || c->hasGamepad)
        {
            ReportControllerElement(j, 4, c->dpadUp);
            ReportControllerElement(j, 5, c->dpadRight);
            ReportControllerElement(j, 6, c->dpadDown);
            ReportControllerElement(j, 7, c->dpadLeft);
            ReportControllerElement(j, 14, c->buttonA);
            ReportControllerElement(j, 13, c->buttonB);
            ReportControllerElement(j, 12, c->buttonY);
            ReportControllerElement(j, 15, c->buttonX);
            ReportControllerElement(j, 8, c->leftShoulder);
            ReportControllerElement(j, 9, c->rightShoulder);
        }
        if (c->hasExtendedGamepad)
        {
            ReportControllerElement(j, 10, c->leftTrigger);
            ReportControllerElement(j, 11, c->rightTrigger);
        }
        if (c->hasMotion)
            ReportMotion(j, c->motion);
        const bool paused = i < 4 && s_PauseFlags[i];
        ReportControllerButton(j, 0, paused);
        if (i < 4)
            s_PauseFlags[i] = false;
    }
    for (const AggregatedButton& b : s_Aggregated)
        EngineSetKeyStateBoth(b.key, b.pressed);
}

void GetControllerNames(dynamic_array<core::string>& names)
{
    names.clear();
    const size_t count = HasControllerList() ? s_Controllers->count : 0;
    char text[160];
    for (size_t i = 0; i < count; ++i)
    {
        const GCController* c = s_Controllers->controllers[i];
        if (c == nullptr)
        {
            names.emplace_back("unknown");
            continue;
        }
        const char* connection = std::strstr(c->vendorName, "Forwarded") != nullptr ? "unknown" : (c->isAttachedToDevice ? "wired" : "wireless");
        snprintf(text, sizeof(text), "[%s,%s] joystick %d by %s", c->hasExtendedGamepad ? "extended" : "basic", connection, static_cast<int>(i) + 1, c->vendorName);
        names.emplace_back(text);
    }
}
