// The motion readings the engine pulls once per frame: accelerometer, gyroscope and fused device
// motion, each with its availability, running state and latest sample. The platform's sensor
// source fills the samples; the engine only starts, stops and reads.
#pragma once

struct CMVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct CMQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

struct CMAccelerometerData
{
    CMVector3 acceleration; // in g
    double timestamp = 0.0; // seconds
};

struct CMGyroData
{
    CMVector3 rotationRate; // radians per second
    double timestamp = 0.0;
};

struct CMDeviceMotion
{
    double timestamp = 0.0;
    CMVector3 rotationRate;
    CMVector3 gravity;
    CMVector3 userAcceleration;
    CMQuaternion attitude;
};

// Update handlers, called on the main thread with each new sample while their updates run.
using CMAccelerometerHandler = void (*)(void* user, const CMAccelerometerData& data);
using CMGyroHandler = void (*)(void* user, const CMGyroData& data);
using CMDeviceMotionHandler = void (*)(void* user, const CMDeviceMotion& motion);

class CMMotionManager
{
public:
    // The sensors of this device, which every new manager reports as available. The platform's
    // sensor source sets them; there are none until it does.
    static inline bool s_DeviceHasAccelerometer = false;
    static inline bool s_DeviceHasGyro = false;
    static inline bool s_DeviceHasDeviceMotion = false;

    bool isAccelerometerAvailable = s_DeviceHasAccelerometer;
    bool isGyroAvailable = s_DeviceHasGyro;
    bool isDeviceMotionAvailable = s_DeviceHasDeviceMotion;

    bool accelerometerActive = false;
    bool gyroActive = false;
    bool deviceMotionActive = false;
    double accelerometerUpdateInterval = 0.0;
    double gyroUpdateInterval = 0.0;
    double deviceMotionUpdateInterval = 0.0;

    // The latest samples; null until the source has one (and while the sensor is stopped).
    const CMAccelerometerData* accelerometerData() const { return accelerometerActive && m_HasAccel ? &m_Accel : nullptr; }
    const CMGyroData* gyroData() const { return gyroActive && m_HasGyro ? &m_Gyro : nullptr; }
    const CMDeviceMotion* deviceMotion() const { return deviceMotionActive && m_HasMotion ? &m_Motion : nullptr; }

    void startAccelerometerUpdates() { accelerometerActive = isAccelerometerAvailable; }
    void startGyroUpdates() { gyroActive = isGyroAvailable; }
    void startDeviceMotionUpdates() { deviceMotionActive = isDeviceMotionAvailable; }
    void startAccelerometerUpdates(CMAccelerometerHandler handler, void* user)
    {
        startAccelerometerUpdates();
        m_AccelHandler = handler;
        m_AccelUser = user;
    }
    void startGyroUpdates(CMGyroHandler handler, void* user)
    {
        startGyroUpdates();
        m_GyroHandler = handler;
        m_GyroUser = user;
    }
    void startDeviceMotionUpdates(CMDeviceMotionHandler handler, void* user)
    {
        startDeviceMotionUpdates();
        m_MotionHandler = handler;
        m_MotionUser = user;
    }
    void stopAccelerometerUpdates() { accelerometerActive = false; m_AccelHandler = nullptr; }
    void stopGyroUpdates() { gyroActive = false; m_GyroHandler = nullptr; }
    void stopDeviceMotionUpdates() { deviceMotionActive = false; m_MotionHandler = nullptr; }

    // The sensor source's side (main thread): stores the sample and hands it to a running handler.
    void SetAccelerometerSample(const CMAccelerometerData& d)
    {
        m_Accel = d;
        m_HasAccel = true;
        if (accelerometerActive && m_AccelHandler != nullptr)
            m_AccelHandler(m_AccelUser, d);
    }
    void SetGyroSample(const CMGyroData& d)
    {
        m_Gyro = d;
        m_HasGyro = true;
        if (gyroActive && m_GyroHandler != nullptr)
            m_GyroHandler(m_GyroUser, d);
    }
    void SetDeviceMotionSample(const CMDeviceMotion& d)
    {
        m_Motion = d;
        m_HasMotion = true;
        if (deviceMotionActive && m_MotionHandler != nullptr)
            m_MotionHandler(m_MotionUser, d);
    }

private:
    CMAccelerometerData m_Accel;
    CMGyroData m_Gyro;
    CMDeviceMotion m_Motion;
    bool m_HasAccel = false;
    bool m_HasGyro = false;
    bool m_HasMotion = false;
    CMAccelerometerHandler m_AccelHandler = nullptr;
    void* m_AccelUser = nullptr;
    CMGyroHandler m_GyroHandler = nullptr;
    void* m_GyroUser = nullptr;
    CMDeviceMotionHandler m_MotionHandler = nullptr;
    void* m_MotionUser = nullptr;
};
