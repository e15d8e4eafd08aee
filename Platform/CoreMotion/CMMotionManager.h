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
};

struct CMDeviceMotion
{
    CMVector3 rotationRate;
    CMVector3 gravity;
    CMVector3 userAcceleration;
    CMQuaternion attitude;
};

class CMMotionManager
{
public:
    bool isAccelerometerAvailable = false;
    bool isGyroAvailable = false;
    bool isDeviceMotionAvailable = false;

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
    void stopAccelerometerUpdates() { accelerometerActive = false; }
    void stopGyroUpdates() { gyroActive = false; }
    void stopDeviceMotionUpdates() { deviceMotionActive = false; }

    // The sensor source's side.
    void SetAccelerometerSample(const CMAccelerometerData& d) { m_Accel = d; m_HasAccel = true; }
    void SetGyroSample(const CMGyroData& d) { m_Gyro = d; m_HasGyro = true; }
    void SetDeviceMotionSample(const CMDeviceMotion& d) { m_Motion = d; m_HasMotion = true; }

private:
    CMAccelerometerData m_Accel;
    CMGyroData m_Gyro;
    CMDeviceMotion m_Motion;
    bool m_HasAccel = false;
    bool m_HasGyro = false;
    bool m_HasMotion = false;
};
