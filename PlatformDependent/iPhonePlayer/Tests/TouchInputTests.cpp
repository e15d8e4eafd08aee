#include "PlatformDependent/iPhonePlayer/TouchInput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/Tests/ErrorRecorder.h"

namespace
{
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        GetScreenManager().SetScreenSize(640, 480);
        m_View = UIKitView{0.0f, 0.0f, 320.0f, 240.0f};
        m_Table = std::make_unique<TouchInput>();
        m_Table->SetDavorView(&m_View);
    }
    void TearDown() override
    {
        SetTouchRecords(nullptr, 0);
        StaticInitRegistry::CleanupAll();
    }

    UIKitTouch Finger(uint64_t id, int32_t phase, float x, float y, double time, const UIKitView* view = nullptr)
    {
        UIKitTouch t;
        t.identity = id;
        t.view = view != nullptr ? view : &m_View;
        t.phase = phase;
        t.timestamp = time;
        t.location = Vector2f(x, y);
        t.previousLocation = m_Last[id];
        if (phase == kTouchBegan)
            t.previousLocation = t.location;
        m_Last[id] = t.location;
        t.force = 0.5f;
        t.maximumPossibleForce = 4.0f;
        return t;
    }

    // One callback about `touches`, with every live finger listed in the event.
    void Callback(std::vector<UIKitTouch> touches, std::vector<UIKitTouch> alsoLive = {})
    {
        std::vector<UIKitTouch> all = touches;
        all.insert(all.end(), alsoLive.begin(), alsoLive.end());
        m_Table->ProcessTouches(touches.data(), touches.size(), all.data(), all.size());
    }

    std::vector<Touch> Frame()
    {
        m_Table->UpdateTouches();
        std::vector<Touch> out(m_Table->GetTouchCount());
        for (uint32_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(m_Table->GetTouchRecord(i, out[i]));
        return out;
    }

    UIKitView m_View;
    std::unique_ptr<TouchInput> m_Table;
    std::map<uint64_t, Vector2f> m_Last;
};

TEST_F(TouchInputTest, TouchBeganAndEndedBetweenFramesIsPublishedAsBeganThenEndedThenFreed)
{
    Callback({Finger(1, kTouchBegan, 160, 120, 1.0)});
    Callback({Finger(1, kTouchMoved, 170, 120, 1.01)});
    Callback({Finger(1, kTouchEnded, 170, 120, 1.02)});

    std::vector<Touch> f1 = Frame();
    ASSERT_EQ(f1.size(), 1u);
    EXPECT_EQ(f1[0].phase, kTouchBegan);
    EXPECT_EQ(f1[0].fingerId, 0);
    EXPECT_FLOAT_EQ(f1[0].position.x, 340.0f);
    EXPECT_FLOAT_EQ(f1[0].position.y, 240.0f); // origin bottom left
    EXPECT_FLOAT_EQ(f1[0].rawPosition.x, 170.0f);

    std::vector<Touch> f2 = Frame();
    ASSERT_EQ(f2.size(), 1u);
    EXPECT_EQ(f2[0].phase, kTouchEnded);
    EXPECT_FLOAT_EQ(f2[0].deltaPosition.x, 0.0f);

    EXPECT_TRUE(Frame().empty());
}

TEST_F(TouchInputTest, PhasesMergedWithinAFrame)
{
    // Began, moved and stationary in one frame: reported as began.
    Callback({Finger(1, kTouchBegan, 10, 10, 1.0)});
    Callback({Finger(1, kTouchMoved, 20, 10, 1.01)});
    Callback({Finger(1, kTouchStationary, 20, 10, 1.02)});
    EXPECT_EQ(Frame()[0].phase, kTouchBegan);

    // No callback: stationary with a zero delta.
    std::vector<Touch> quiet = Frame();
    EXPECT_EQ(quiet[0].phase, kTouchStationary);
    EXPECT_FLOAT_EQ(quiet[0].deltaPosition.x, 0.0f);

    // Stationary then moved within one frame: moved.
    Callback({Finger(1, kTouchStationary, 20, 10, 1.1)});
    Callback({Finger(1, kTouchMoved, 30, 10, 1.2)});
    EXPECT_EQ(Frame()[0].phase, kTouchMoved);
}

TEST_F(TouchInputTest, TwoMovesInOneFrameSumDeltasAndTimes)
{
    Callback({Finger(1, kTouchBegan, 0, 0, 1.0)});
    Frame();
    Callback({Finger(1, kTouchMoved, 10, 0, 1.25)});
    Callback({Finger(1, kTouchMoved, 30, 20, 1.5)});
    std::vector<Touch> f = Frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, kTouchMoved);
    EXPECT_FLOAT_EQ(f[0].deltaPosition.x, 60.0f);  // 30 points, 2 pixels per point
    EXPECT_FLOAT_EQ(f[0].deltaPosition.y, -40.0f); // y grows downwards in the view
    EXPECT_FLOAT_EQ(f[0].timeDelta, 0.5f);
}

TEST_F(TouchInputTest, TouchMissingFromTheEventIsCancelledThenFreed)
{
    UIKitTouch a = Finger(1, kTouchBegan, 0, 0, 1.0);
    UIKitTouch b = Finger(2, kTouchBegan, 5, 5, 1.0);
    Callback({a, b});
    Frame();
    Callback({Finger(2, kTouchMoved, 6, 6, 1.1)}); // the event no longer lists finger 1
    std::vector<Touch> f = Frame();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].phase, kTouchCanceled);
    EXPECT_EQ(f[1].phase, kTouchMoved);
    std::vector<Touch> g = Frame();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].fingerId, 1);
}

TEST_F(TouchInputTest, TableFullLogsAndKeepsFingerIds)
{
    std::vector<UIKitTouch> all;
    for (uint64_t i = 1; i <= 128; ++i)
        all.push_back(Finger(i, kTouchBegan, 1, 1, 1.0));
    m_Table->ProcessTouches(all.data(), all.size(), all.data(), all.size());
    ErrorRecorder errors;
    all.push_back(Finger(129, kTouchBegan, 1, 1, 1.0));
    m_Table->ProcessTouches(&all.back(), 1, all.data(), all.size());
    EXPECT_TRUE(errors.Contains("Out of free touches!"));
    std::vector<Touch> f = Frame();
    ASSERT_EQ(f.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(f[i].fingerId, i);
    EXPECT_EQ(GetTouchCount(), 128u); // the pointer emulation's table sees them all
}

TEST_F(TouchInputTest, EndedSlotIsNotReusedForTheSameTouchObjectInTheSameFrame)
{
    Callback({Finger(1, kTouchBegan, 0, 0, 1.0)});
    Frame();
    Callback({Finger(1, kTouchEnded, 0, 0, 1.1)});
    Callback({Finger(1, kTouchBegan, 50, 50, 1.2)});
    std::vector<Touch> f = Frame();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].phase, kTouchEnded);
    EXPECT_EQ(f[1].phase, kTouchBegan);
    EXPECT_EQ(f[1].fingerId, 1);
}

TEST_F(TouchInputTest, ViewPolicies)
{
    UIKitView toolbar{100.0f, 200.0f, 50.0f, 40.0f};
    struct Case
    {
        int policy;
        size_t published;
        float x; // screen x of window point (110, 210)
    };
    const Case cases[] = {
        {0, 0, 0.0f},
        {1, 1, 220.0f},                   // measured in the engine's view
        {2, 1, 640.0f * (10.0f / 50.0f)}, // back to the default: the toolbar itself
    };
    uint64_t id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.policy);
        m_Table->SetViewTouchProcessing(&toolbar, c.policy);
        Callback({Finger(id++, kTouchBegan, 110, 210, 1.0, &toolbar)});
        std::vector<Touch> f = Frame();
        ASSERT_EQ(f.size(), c.published);
        if (c.published != 0)
        {
            EXPECT_FLOAT_EQ(f[0].position.x, c.x);
        }
        m_Table->ResetTouchTable();
    }
}

TEST_F(TouchInputTest, PressureReadOnlyWithForceTouchOrStylus)
{
    struct Case
    {
        bool force;
        int32_t type;
        float pressure;
        float maximum;
    };
    const Case cases[] = {
        {false, kTouchDirect, 1.0f, 1.0f},
        {false, kTouchStylus, 0.5f, 4.0f},
        {true, kTouchDirect, 0.5f, 4.0f},
    };
    for (const Case& c : cases)
    {
        m_Table->ResetTouchTable();
        m_Table->SetDeviceCapabilities(c.force, false, true);
        UIKitTouch t = Finger(1, kTouchBegan, 1, 1, 1.0);
        t.type = c.type;
        Callback({t});
        std::vector<Touch> f = Frame();
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].pressure, c.pressure);
        EXPECT_EQ(f[0].maximumPossiblePressure, c.maximum);
    }
}

TEST_F(TouchInputTest, RecordQueriesAndActiveCount)
{
    UIKitTouch direct = Finger(1, kTouchBegan, 1, 1, 1.0);
    UIKitTouch indirect = Finger(2, kTouchBegan, 1, 1, 1.0);
    indirect.type = kTouchIndirect;
    Callback({direct, indirect});
    Frame();
    EXPECT_EQ(m_Table->GetTouchCount(), 2u);
    EXPECT_EQ(m_Table->GetActiveTouchCount(), 1u);
    Touch out{};
    out.fingerId = 77;
    EXPECT_FALSE(m_Table->GetTouchRecord(2, out));
    EXPECT_EQ(out.fingerId, 77);
}

TEST_F(TouchInputTest, NegativeTimeStepsCountAsZero)
{
    Callback({Finger(1, kTouchBegan, 0, 0, 5.0)});
    Frame();
    Callback({Finger(1, kTouchMoved, 1, 0, 4.0)});
    EXPECT_EQ(Frame()[0].timeDelta, 0.0f);
}

TEST_F(TouchInputTest, WithoutLegacyInputTouchesBecomeGUIMouseEvents)
{
    GUIEventManager* queue = GUIEventManager::Get();
    ASSERT_NE(queue, nullptr);
    queue->Clear();
    m_Table->SetLegacyInput(false);
    Callback({Finger(1, kTouchBegan, 160, 60, 1.0)});
    Callback({Finger(1, kTouchMoved, 170, 60, 1.1)});
    Callback({Finger(1, kTouchStationary, 170, 60, 1.2)});
    Callback({Finger(1, kTouchCanceled, 170, 60, 1.3)});
    ASSERT_EQ(queue->GetEventCount(), 3);
    const int32_t types[] = {kInputEventMouseDown, kInputEventMouseDrag, kInputEventMouseUp};
    for (int i = 0; i < 3; ++i)
    {
        const InputEvent* e = queue->GetEvent(i);
        EXPECT_EQ(e->type, types[i]);
        EXPECT_EQ(e->button, 0);
        EXPECT_FLOAT_EQ(e->mousePosition.y, 120.0f); // top-left origin
        EXPECT_EQ(e->pressure, 1.0f);
    }
    EXPECT_EQ(queue->GetEvent(0)->clickCount, 1);
    EXPECT_FLOAT_EQ(queue->GetEvent(0)->mousePosition.x, 320.0f);
    EXPECT_EQ(m_Table->GetTouchCount(), 0u);
    queue->Clear();
}

TEST_F(TouchInputTest, PreciseStylusLocationsOnlyWhenSwitchedOnAndSupported)
{
    struct Case
    {
        bool precise;
        bool supported;
        float x;
        float altitude;
    };
    const Case cases[] = {{true, true, 22.0f, 0.5f}, {false, true, 20.0f, 0.0f}, {true, false, 20.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_Table->ResetTouchTable();
        m_Table->SetPreciseStylusTouches(c.precise);
        m_Table->SetDeviceCapabilities(false, c.supported, true);
        UIKitTouch t = Finger(1, kTouchBegan, 10, 10, 1.0);
        t.type = kTouchStylus;
        t.preciseLocation = Vector2f(11, 10);
        t.precisePreviousLocation = Vector2f(11, 10);
        t.altitudeAngle = 0.5f;
        t.azimuthAngle = 0.25f;
        Callback({t});
        std::vector<Touch> f = Frame();
        ASSERT_EQ(f.size(), 1u);
        EXPECT_FLOAT_EQ(f[0].position.x, c.x);
        EXPECT_EQ(f[0].altitudeAngle, c.altitude);
    }
}

TEST(EngineInputStart, LegacySwitchFollowsThePlayerSetting)
{
    TouchInput& touches = GetTouchInput();
    InitEngineInput(true);
    EXPECT_FALSE(touches.IsLegacyInput());
    InitEngineInput(false);
    EXPECT_TRUE(touches.IsLegacyInput());
    EXPECT_EQ(touches.GetFrameCounter(), 1u);

    SetDeviceOrientation(3);
    EXPECT_EQ(GetDeviceOrientation(), 3);
    EXPECT_TRUE(AreDeviceOrientationNotificationsOn());
    ShutdownEngineInput();
    EXPECT_FALSE(AreDeviceOrientationNotificationsOn());
}
} // namespace
