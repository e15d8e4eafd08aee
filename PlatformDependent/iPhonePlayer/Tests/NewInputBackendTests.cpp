#include "PlatformDependent/iPhonePlayer/NewInputBackend.h"

#include <cmath>
#include <gtest/gtest.h>

#include "Modules/Input/InputModule.h"
#include "Modules/Input/Tests/InputEventCapture.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/GameController/GCController.h"
#include "Platform/UIKit/UIKitKeyCommand.h"
#include "Platform/UIKit/UIKitTouch.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Threads/Tests/CapturedLog.h"

namespace
{
constexpr size_t kState = sizeof(StateEventHeader);

double s_Uptime = 100.0;
double TestUptime()
{
    return s_Uptime;
}

class NewInputBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartInputCapture();
        SetProcessInfoUptimeClock(&TestUptime);
    }
    void TearDown() override
    {
        if (m_Context != nullptr)
        {
            ShutdownNewInputBackend(*m_Context);
            DestroyNewInputContext(m_Context);
        }
        GCSetCurrentControllers(nullptr);
        CMMotionManager::s_DeviceHasAccelerometer = false;
        CMMotionManager::s_DeviceHasGyro = false;
        CMMotionManager::s_DeviceHasDeviceMotion = false;
        SetProcessInfoUptimeClock(nullptr);
    }
    void Start()
    {
        m_Context = CreateNewInputContext();
        ASSERT_TRUE(InitNewInputBackend(*m_Context));
    }
    const std::vector<std::vector<uint8_t>>& Flush()
    {
        InputModule::Update(kInputUpdateDynamic);
        return GetCapturedInput().events;
    }

    NewInputContext* m_Context = nullptr;
};

UIKitTouch Touch(uint64_t identity, int32_t phase, float x = 10.0f, float y = 20.0f)
{
    UIKitTouch touch;
    touch.identity = identity;
    touch.phase = phase;
    touch.location = Vector2f(x, y);
    touch.timestamp = 99.5;
    touch.majorRadius = 3.0f;
    return touch;
}

TEST_F(NewInputBackendTest, RegistersTheDevicesWithTheirDescriptions)
{
    CMMotionManager::s_DeviceHasAccelerometer = true;
    CMMotionManager::s_DeviceHasDeviceMotion = true;
    Start();
    InputModule::Update(kInputUpdateDynamic);
    // Descriptions wait for the script side to ask; the ids tell the order.
    EXPECT_NE(0, NewInputKeyboardId(*m_Context));
    EXPECT_NE(0, NewInputTouchscreenId(*m_Context));
    EXPECT_EQ(0, NewInputPenId(*m_Context)); // no stylus on this device
    EXPECT_NE(nullptr, NewInputMotionDevice(*m_Context, 0));
    EXPECT_EQ(nullptr, NewInputMotionDevice(*m_Context, 1));
    EXPECT_NE(nullptr, NewInputMotionDevice(*m_Context, 2));
    // accelerometer, gravity, attitude, linear acceleration, keyboard, touchscreen
    EXPECT_EQ(6, NewInputTouchscreenId(*m_Context));
}

TEST_F(NewInputBackendTest, TouchIdsAndPhases)
{
    Start();
    CapturedLog log;
    UIKitTouch missedBegan = Touch(7, 1);
    UIKitTouch began = Touch(8, 0);
    const UIKitTouch first[] = {missedBegan, began};
    QueueTouchEvents(*m_Context, first, 2);
    UIKitTouch moved = Touch(8, 1, 30.0f, 40.0f);
    UIKitTouch ended = Touch(7, 3);
    const UIKitTouch second[] = {moved, ended, ended};
    QueueTouchEvents(*m_Context, second, 3);
    UIKitTouch odd = Touch(9, 5);
    QueueTouchEvents(*m_Context, &odd, 1);

    const auto& events = Flush();
    ASSERT_EQ(4u, events.size());
    struct Expected
    {
        int32_t id;
        uint8_t phase;
    };
    const Expected expected[] = {{1, 1}, {2, 1}, {2, 2}, {1, 3}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(60, HeaderOf(events[i]).sizeInBytes);
        EXPECT_EQ(FourCC("TOUC"), ReadAt<uint32_t>(events[i], 20));
        EXPECT_EQ(expected[i].id, ReadAt<int32_t>(events[i], kState)) << i;
        EXPECT_EQ(expected[i].phase, events[i][kState + 32]) << i;
        EXPECT_EQ(1.0f, ReadAt<float>(events[i], kState + 20)); // no force touch: pressure 1
        EXPECT_EQ(3.0f, ReadAt<float>(events[i], kState + 24));
        EXPECT_EQ(0.0f, ReadAt<float>(events[i], kState + 12));
    }
    // Timestamps are moved onto the input clock: half a second before "now".
    EXPECT_NEAR(InputModule::GetCurrentTime() - 0.5, HeaderOf(events[0]).time, 0.25);

    int deallocated = 0, unknown = 0;
    for (const CapturedLog::Entry& entry : log.Entries())
    {
        deallocated += entry.message == "Touch was already deallocated";
        unknown += entry.message == "Unknown touch event: 5";
    }
    EXPECT_EQ(1, deallocated);
    EXPECT_EQ(1, unknown);
}

TEST_F(NewInputBackendTest, KeysSetBitsOfTheKeyboardState)
{
    Start();
    struct Case
    {
        const char* name;
        int32_t number;
    };
    const Case cases[] = {{"a", 15}, {"z", 40}, {"1", 41}, {"0", 50}, {",", 8}, {".", 0}, {"[5]", 89},
        {"left shift", 51}, {"escape", 60}, {"equals", 83}};
    for (const Case& c : cases)
        EXPECT_EQ(c.number, NewInputKeyNumber(*m_Context, EngineInputNameToCode(c.name))) << c.name;

    SetKeyboardDeviceKey(*m_Context, EngineInputNameToCode("a"), true);
    SetKeyboardDeviceKey(*m_Context, EngineInputNameToCode("up"), true);
    SetKeyboardDeviceKey(*m_Context, 311, true); // outside the table: nothing
    SetKeyboardDeviceKey(*m_Context, EngineInputNameToCode("a"), false);
    const auto& events = Flush();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(40, HeaderOf(events[0]).sizeInBytes);
    EXPECT_EQ(FourCC("KEYS"), ReadAt<uint32_t>(events[0], 20));
    EXPECT_EQ(1 << 7, events[0][kState + 1]);            // key 15
    EXPECT_EQ(1 << 7, events[1][kState + 1]); // key 15 still down
    EXPECT_EQ(1 << 7, events[1][kState + 7]); // key 63 ("up")
    EXPECT_EQ(0, events[2][kState + 1]);                 // "a" released, "up" still down
    EXPECT_EQ(1 << 7, events[2][kState + 7]);
}

TEST_F(NewInputBackendTest, KeyCommandTextBecomesTextEvents)
{
    Start();
    UIKitKeyCommand command;
    command.input = u"Q\u00e9";
    QueueKeyCommandText(*m_Context, command);
    const auto& events = Flush();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputEventText, HeaderOf(events[0]).type);
    EXPECT_EQ(NewInputKeyboardId(*m_Context), HeaderOf(events[0]).deviceId);
    EXPECT_EQ('Q', ReadAt<int32_t>(events[0], 20));
    EXPECT_EQ(0xe9, ReadAt<int32_t>(events[1], 20));
}

TEST_F(NewInputBackendTest, ControllersComeGoAndReportTheirElements)
{
    GCController pad;
    pad.identity = 1;
    pad.hasExtendedGamepad = true;
    GCController* pointers[] = {&pad};
    GCControllerList list{true, pointers, 1};
    GCSetCurrentControllers(&list);
    Start();
    int32_t ids[4];
    ASSERT_EQ(1u, NewInputControllerIds(*m_Context, ids, 4));
    const int32_t firstId = ids[0];
    ASSERT_NE(nullptr, pad.valueChangedHandler);
    ASSERT_NE(nullptr, pad.pausedHandler);

    pad.rightThumbstick = GCControllerAxes{1.0f, 0.0f};
    pad.valueChangedHandler(pad.valueChangedUser, &pad, kGCElementRightThumbstick);
    pad.buttonA = GCControllerButtonInput{true, 1.0f};
    pad.valueChangedHandler(pad.valueChangedUser, &pad, kGCElementButtonA);
    pad.pausedHandler(pad.pausedUser, &pad);
    const auto& events = Flush();
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(108, HeaderOf(events[0]).sizeInBytes);
    EXPECT_EQ(FourCC("IGC "), ReadAt<uint32_t>(events[0], 20));
    EXPECT_EQ(1.0f, ReadAt<float>(events[0], kState + 68 + 8)); // axis 2
    EXPECT_EQ(1u << 12, ReadAt<uint32_t>(events[1], kState));
    EXPECT_EQ(1.0f, ReadAt<float>(events[1], kState + 4 + 4 * 12));
    EXPECT_EQ((1u << 12) | (1u << 14), ReadAt<uint32_t>(events[2], kState));
    EXPECT_EQ(1.0f, ReadAt<float>(events[2], kState + 4 + 4 * 14));
    EXPECT_EQ(1u << 12, ReadAt<uint32_t>(events[3], kState));
    EXPECT_EQ(0.0f, ReadAt<float>(events[3], kState + 4 + 4 * 14));
    EXPECT_EQ(HeaderOf(events[2]).time, HeaderOf(events[3]).time);

    // Disconnect, then reconnect: the old id is removed and a new one registered.
    list.count = 0;
    GCPostControllersChanged();
    EXPECT_EQ(0u, NewInputControllerIds(*m_Context, ids, 4));
    const auto& removed = Flush();
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(kInputEventDeviceRemoved, HeaderOf(removed[0]).type);
    EXPECT_EQ(firstId, HeaderOf(removed[0]).deviceId);
    pad.identity = 2;
    list.count = 1;
    GCPostControllersChanged();
    ASSERT_EQ(1u, NewInputControllerIds(*m_Context, ids, 4));
    EXPECT_GT(ids[0], firstId);
}

TEST_F(NewInputBackendTest, AStandardGamepadHasNoSticksOrTriggers)
{
    GCController pad;
    pad.identity = 5;
    pad.hasGamepad = true;
    GCController* pointers[] = {&pad};
    GCControllerList list{true, pointers, 1};
    GCSetCurrentControllers(&list);
    Start();
    pad.leftThumbstick = GCControllerAxes{0.5f, 0.5f};
    pad.valueChangedHandler(pad.valueChangedUser, &pad, kGCElementLeftThumbstick);
    pad.valueChangedHandler(pad.valueChangedUser, &pad, kGCElementLeftTrigger);
    pad.dpadLeft = GCControllerButtonInput{true, 1.0f};
    pad.valueChangedHandler(pad.valueChangedUser, &pad, kGCElementDpad);
    const auto& events = Flush();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(1u << 2, ReadAt<uint32_t>(events[0], kState));
}

TEST_F(NewInputBackendTest, MotionDevicesAnswerCommandsAndQueueSamples)
{
    CMMotionManager::s_DeviceHasAccelerometer = true;
    CMMotionManager::s_DeviceHasGyro = true;
    CMMotionManager::s_DeviceHasDeviceMotion = true;
    Start();
    InputDeviceCallbacks* accelerometer = NewInputMotionDevice(*m_Context, 0);
    ASSERT_NE(nullptr, accelerometer);

    float frequency = 50.0f;
    EXPECT_EQ(1, accelerometer->IOCTL(kInputCommandSetSamplingFrequency, &frequency, 4));
    EXPECT_EQ(-1, accelerometer->IOCTL(kInputCommandSetSamplingFrequency, &frequency, 8));
    uint32_t wide = 0;
    EXPECT_EQ(-1, accelerometer->IOCTL(kInputCommandQueryEnabled, &wide, 4));
    uint8_t enabled = 1;
    EXPECT_EQ(1, accelerometer->IOCTL(kInputCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(0, enabled);
    EXPECT_EQ(-1, accelerometer->IOCTL(kInputCommandSync, nullptr, 0));

    CMMotionManager& manager = *NewInputMotionManager(*m_Context);
    EXPECT_DOUBLE_EQ(0.02, manager.accelerometerUpdateInterval);

    // Samples become events only between enable and disable.
    CMAccelerometerData sample;
    sample.acceleration = CMVector3{0.5, -1.0, 0.25};
    sample.timestamp = 100.0;
    manager.SetAccelerometerSample(sample);
    EXPECT_EQ(1, accelerometer->IOCTL(kInputCommandEnable, nullptr, 0));
    EXPECT_EQ(1, accelerometer->IOCTL(kInputCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(1, enabled);
    manager.SetAccelerometerSample(sample);
    InputDeviceCallbacks* motion = NewInputMotionDevice(*m_Context, 2);
    EXPECT_EQ(1, motion->IOCTL(kInputCommandEnable, nullptr, 0));
    CMDeviceMotion fused;
    fused.gravity = CMVector3{0.0, -1.0, 0.0};
    fused.attitude = CMQuaternion{0.0, 0.0, 0.0, 1.0};
    fused.timestamp = 100.0;
    manager.SetDeviceMotionSample(fused);
    EXPECT_EQ(1, accelerometer->IOCTL(kInputCommandDisable, nullptr, 0));
    manager.SetAccelerometerSample(sample);

    const auto& events = Flush();
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(FourCC("ACCL"), ReadAt<uint32_t>(events[0], 20));
    EXPECT_EQ(36, HeaderOf(events[0]).sizeInBytes);
    EXPECT_EQ(-1.0f, ReadAt<float>(events[0], kState + 4));
    EXPECT_NEAR(InputModule::GetCurrentTime(), HeaderOf(events[0]).time, 0.25);
    EXPECT_EQ(FourCC("LACC"), ReadAt<uint32_t>(events[1], 20));
    EXPECT_EQ(FourCC("ATTD"), ReadAt<uint32_t>(events[2], 20));
    EXPECT_EQ(40, HeaderOf(events[2]).sizeInBytes);
    EXPECT_EQ(1.0f, ReadAt<float>(events[2], kState + 12));
    EXPECT_EQ(FourCC("GRV "), ReadAt<uint32_t>(events[3], 20));
    EXPECT_EQ(HeaderOf(events[1]).time, HeaderOf(events[3]).time);
}

TEST_F(NewInputBackendTest, TheEngineInputStartsAndStopsTheBackend)
{
    InitEngineInput(false, true);
    ASSERT_NE(nullptr, GetNewInputContext());
    // Key presses of the legacy path reach the keyboard device too.
    EngineSetKeyStateBoth(EngineInputNameToCode("b"), true);
    const auto& events = Flush();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(FourCC("KEYS"), ReadAt<uint32_t>(events[0], 20));
    ShutdownEngineInput();
    EXPECT_EQ(nullptr, GetNewInputContext());
    EXPECT_EQ(1, InputModule::GetShutDown());
}
} // namespace
