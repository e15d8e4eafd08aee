#include "PlatformDependent/iPhonePlayer/Sensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace
{
double s_PadClock = 0.0;
double PadClock()
{
    return s_PadClock;
}

class SensorsTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        ResetSensorState();
        ResetControllerSupport();
        SetContentOrientation(1);
        SetControllerClock(&PadClock);
        s_PadClock = 100.0;
        m_Motion.isAccelerometerAvailable = true;
        m_Motion.isGyroAvailable = true;
        m_Motion.isDeviceMotionAvailable = true;
    }
    void TearDown() override
    {
        StopMotionSensors();
        SetControllerList(nullptr);
        SetControllerClock(nullptr);
        SetContentOrientation(1);
        InputFixture::TearDown();
    }
    void UseControllers(std::initializer_list<GCController*> pads)
    {
        m_Pads.assign(pads.begin(), pads.end());
        m_List.controllers = m_Pads.data();
        m_List.count = m_Pads.size();
        SetControllerList(&m_List);
    }
    float Axis(int joystick, int axis) { return m_Input->GetJoystickPosition(joystick, axis); }
    bool Key(const char* name) { return m_Input->GetKey(StringToKey(name)); }

    CMMotionManager m_Motion;
    std::vector<GCController*> m_Pads;
    GCControllerList m_List;
};

TEST_F(SensorsTest, ReadingsAreRotatedToTheContentOrientation)
{
    struct Case
    {
        int orientation;
        CMVector3 expected;
    };
    const Case cases[] = {
        {1, {1, 2, 3}}, {2, {-1, -2, 3}}, {3, {-2, 1, 3}}, {4, {2, -1, 3}}, {0, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const CMVector3 r = CompensateVector(CMVector3{1, 2, 3}, c.orientation);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
    }

    SetContentOrientation(4);
    StartMotionSensors(&m_Motion, true, 60);
    m_Motion.SetAccelerometerSample(CMAccelerometerData{{1, 0, 0}, 5.0});
    ReadAccelerometer();
    AccelerationEvent e{};
    ASSERT_TRUE(GetAccelerationEvent(0, e));
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, -1.0f);
    EXPECT_EQ(e.z, 0.0f);
}

TEST_F(SensorsTest, AttitudeCompensationTurnsAboutZ)
{
    // Identity attitude in landscape left: a quarter turn.
    const CMQuaternion q = CompensateAttitude(CMQuaternion(), 4);
    EXPECT_NEAR(q.z, -0.70710677, 1e-6);
    EXPECT_NEAR(q.w, -0.70710677, 1e-6);
    const CMQuaternion u = CompensateAttitude(CMQuaternion{0, 0, 0, 1}, 2);
    EXPECT_NEAR(u.z, 1.0, 1e-9);
}

TEST_F(SensorsTest, AccelerometerFrequencyZeroNeverStartsIt)
{
    StartMotionSensors(&m_Motion, true, 0);
    m_Motion.SetAccelerometerSample(CMAccelerometerData{{1, 0, 0}, 5.0});
    ReadAccelerometer();
    EXPECT_FALSE(m_Motion.accelerometerActive);
    EXPECT_EQ(GetAccelerationEventCount(), 0u);
    EXPECT_TRUE(m_Motion.gyroActive);
}

TEST_F(SensorsTest, AccelerationEventsPerFrameWithTimeStepsAndCap)
{
    StartMotionSensors(&m_Motion, false, 60);
    for (int i = 0; i < 125; ++i)
        AddAccelerationEvent(0, 0, static_cast<float>(i), 1.0 + i * 0.5);
    EXPECT_EQ(GetAccelerationEventCount(), 120u);
    AccelerationEvent e{};
    ASSERT_TRUE(GetAccelerationEvent(0, e));
    EXPECT_EQ(e.deltaTime, 0.0f); // no previous sample
    ASSERT_TRUE(GetAccelerationEvent(1, e));
    EXPECT_EQ(e.deltaTime, 0.5f);
    float current[3];
    GetCurrentAcceleration(current);
    EXPECT_EQ(current[2], 124.0f); // dropped records still set the current value

    GetTouchInput().UpdateTouches(); // the next frame starts a new list
    AddAccelerationEvent(0, 0, 1, 200.0);
    EXPECT_EQ(GetAccelerationEventCount(), 1u);
    GetTouchInput().ResetInput();
    EXPECT_EQ(GetAccelerationEventCount(), 0u);
}

TEST_F(SensorsTest, GyroscopeWithoutSamplesStoresZerosAndIdentity)
{
    StoreGravity(1, 1, 1);
    ReadGyroscope(); // no manager
    float g[3], a[4];
    GetGravity(g);
    GetAttitude(a);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(a[3], 1.0f);

    StartMotionSensors(&m_Motion, true, 0);
    CMDeviceMotion dm;
    dm.gravity = CMVector3{0, -1, 0};
    m_Motion.SetDeviceMotionSample(dm);
    SetContentOrientation(3);
    ReadGyroscope();
    GetGravity(g);
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[1], 0.0f);
}

TEST_F(SensorsTest, ControllersReportAxesButtonsAndAggregatedKeys)
{
    GCController first;
    first.hasExtendedGamepad = true;
    first.leftThumbstick = {0.5f, 0.25f};
    first.rightTrigger = {true, 0.75f};
    GCController second;
    second.hasGamepad = true;
    second.dpad = {-1.0f, 1.0f};
    second.buttonA = {true, 1.0f};
    UseControllers({&first, &second});

    PollControllers();
    EXPECT_EQ(Axis(1, 0), 0.5f);
    EXPECT_EQ(Axis(1, 1), -0.25f);
    EXPECT_EQ(Axis(1, 11), 0.75f); // the trigger's value drives the axis of its number
    EXPECT_TRUE(Key("joystick 1 button 11"));
    EXPECT_EQ(Axis(2, 0), -1.0f);
    EXPECT_EQ(Axis(2, 1), -1.0f);
    EXPECT_TRUE(Key("joystick 2 button 14"));
    EXPECT_TRUE(Key("joystick button 14"));
    EXPECT_FALSE(Key("joystick 2 button 11")); // a standard gamepad has no triggers
}

TEST_F(SensorsTest, PauseIsReportedForOnePollAndOnlyForTheFirstFourControllers)
{
    GCController pads[5];
    UseControllers({&pads[0], &pads[1], &pads[2], &pads[3], &pads[4]});
    PollControllers();
    EXPECT_TRUE(pads[0].hasPausedHandler);

    ControllerPausePressed(&pads[0]);
    ControllerPausePressed(&pads[4]);
    m_Input->EndFrame();
    PollControllers();
    EXPECT_TRUE(m_Input->GetKeyDown(StringToKey("joystick 1 button 0")));
    EXPECT_FALSE(Key("joystick 5 button 0"));
    m_Input->EndFrame();
    PollControllers();
    EXPECT_TRUE(m_Input->GetKeyUp(StringToKey("joystick 1 button 0")));
}

TEST_F(SensorsTest, ControllerNames)
{
    GCController wired;
    wired.hasExtendedGamepad = true;
    wired.isAttachedToDevice = true;
    std::strcpy(wired.vendorName, "Pad Co");
    GCController forwarded;
    std::strcpy(forwarded.vendorName, "Forwarded Pad");
    GCController wireless;
    std::strcpy(wireless.vendorName, "Air");
    UseControllers({&wired, &forwarded, &wireless});
    dynamic_array<core::string> names;
    GetControllerNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names[0].c_str(), "[extended,wired] joystick 1 by Pad Co");
    EXPECT_STREQ(names[1].c_str(), "[basic,unknown] joystick 2 by Forwarded Pad");
    EXPECT_STREQ(names[2].c_str(), "[basic,wireless] joystick 3 by Air");
}

TEST_F(SensorsTest, MotionWithoutAttitudeIsEstimatedFromGravity)
{
    GCController pad;
    pad.hasMotion = true;
    pad.motion.hasAttitudeAndRotationRate = false;
    pad.motion.gravity = CMVector3{0, 0, -1};
    UseControllers({&pad});
    PollControllers();
    EXPECT_EQ(Axis(1, 24), 0.0f);
    EXPECT_EQ(Axis(1, 27), 1.0f);
    EXPECT_EQ(Axis(1, 17), -1.0f);
    EXPECT_EQ(Axis(1, 21), 0.0f);

    // Same time again: no rate instead of a division by zero.
    pad.motion.gravity = CMVector3{0, -1, -1};
    PollControllers();
    EXPECT_TRUE(std::isfinite(Axis(1, 22)));
    EXPECT_EQ(Axis(1, 22), 0.0f);
}

TEST_F(SensorsTest, RotationRateHasTheSignOfTheTurn)
{
    // A turn of +0.1 radians about x in 0.5 seconds.
    const double half = 0.05;
    const CMQuaternion turned{std::sin(half), 0.0, 0.0, std::cos(half)};
    const CMVector3 r = RotationRateFromAttitudes(CMQuaternion(), turned, 0.5);
    EXPECT_NEAR(r.y, 0.2, 1e-9);
    const CMVector3 none = RotationRateFromAttitudes(CMQuaternion(), turned, 0.0);
    EXPECT_EQ(none.y, 0.0);
}

TEST_F(SensorsTest, AttitudeFromGravityCases)
{
    const CMQuaternion flat = AttitudeFromGravity(CMVector3{0, 0, -1});
    EXPECT_EQ(flat.w, 1.0);
    const CMQuaternion upside = AttitudeFromGravity(CMVector3{0, 0, 1});
    EXPECT_EQ(upside.z, 1.0);
    const CMQuaternion zero = AttitudeFromGravity(CMVector3{0, 0, 0});
    EXPECT_EQ(zero.w, 1.0);
    const CMQuaternion side = AttitudeFromGravity(CMVector3{0, -1, 0});
    EXPECT_NEAR(side.x * side.x + side.y * side.y + side.z * side.z + side.w * side.w, 1.0, 1e-9);
}
} // namespace
