#include "Runtime/Misc/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

namespace
{
double s_FakeNow = 0.0;
double FakeClock()
{
    return s_FakeNow;
}

// Writes the stored fields as (name, value) pairs, or reads them back from such a list.
class FieldVisitor
{
public:
    bool reading = false;
    std::vector<std::pair<std::string, float>> fields;

    void Transfer(float& value, const char* name)
    {
        if (!reading)
        {
            fields.emplace_back(name, value);
            return;
        }
        for (auto& f : fields)
            if (f.first == name)
                value = f.second;
    }
};

class TimeManagerTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        s_FakeNow = 100.0;
        TimeManager::SetTimeSource(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
        ASSERT_NE(m_Time, nullptr);
        m_Time->Reset();
    }
    void TearDown() override
    {
        DeleteObjectImmediately(m_Time);
        TimeManager::SetTimeSource(nullptr);
        ObjectModelFixture::TearDown();
    }

    // Advances the fake clock and runs one frame.
    void Frame(double seconds)
    {
        s_FakeNow += seconds;
        m_Time->Update();
    }
    // Past the skipped frame and the default-step frame that follow a reset.
    void SettleAfterReset()
    {
        Frame(0.016);
        Frame(0.016);
    }
    int RunFixedSteps()
    {
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            EXPECT_LE(m_Time->GetFixedClock().current, m_Time->GetFrameClock().current);
            ++steps;
            if (steps > 100000)
                break;
        }
        return steps;
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(TimeManagerTest, DefaultsAfterReset)
{
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetMaximumTimestep(), 0.33333334f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleTimestep(), 0.03f);
    EXPECT_EQ(m_Time->GetCurrentClock().current, 0.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(m_Time->GetCurrentClock().inverseDelta, 50.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_STREQ(m_Time->GetName(), "TimeManager");
}

TEST_F(TimeManagerTest, FirstFrameAfterConstructionAdvancesNothingButCounts)
{
    const ClockState before = m_Time->GetCurrentClock();
    Frame(0.5);
    EXPECT_EQ(m_Time->GetCurrentClock().current, before.current);
    EXPECT_EQ(m_Time->GetCurrentClock().delta, before.delta);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    Frame(0.7);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.02, 1e-9);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f);
}

TEST_F(TimeManagerTest, FrameAfterResetOrSceneLoadAdvancesNothingButCounts)
{
    using Trigger = void (*)(TimeManager&);
    const Trigger triggers[] = {
        [](TimeManager& t) { t.ResetTime(); },
        [](TimeManager& t) { t.NotifySceneLoaded(); },
    };
    for (Trigger trigger : triggers)
    {
        SettleAfterReset();
        Frame(0.016);
        trigger(*m_Time);
        const ClockState before = m_Time->GetCurrentClock();
        const int32_t frames = m_Time->GetFrameCount();
        Frame(0.5);
        EXPECT_EQ(m_Time->GetCurrentClock().current, before.current);
        EXPECT_EQ(m_Time->GetCurrentClock().delta, before.delta);
        EXPECT_EQ(m_Time->GetFrameCount(), frames + 1);
        EXPECT_EQ(m_Time->GetRenderFrameCount(), m_Time->GetFrameCount());
        // The frame after the skipped one advances by exactly the default step.
        const double t0 = m_Time->GetCurTime();
        Frame(0.7);
        EXPECT_NEAR(m_Time->GetCurTime() - t0, 0.02, 1e-9);
    }
}

TEST_F(TimeManagerTest, SceneLoadRestartsTimeSinceLoad)
{
    SettleAfterReset();
    Frame(0.016);
    m_Time->NotifySceneLoaded();
    EXPECT_NEAR(m_Time->GetTimeSinceSceneLoad(), 0.0, 1e-12);
    Frame(0.016); // skipped
    Frame(0.016); // default step
    EXPECT_NEAR(m_Time->GetTimeSinceSceneLoad(), 0.02, 1e-9);
}

TEST_F(TimeManagerTest, SteadyFramesFollowRealtimeWithFixedOrigin)
{
    SettleAfterReset();
    const double origin = m_Time->GetClockOrigin();
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.016);
        EXPECT_NEAR(m_Time->GetDeltaTime(), 0.016f, 1e-6);
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.016f, 1e-6);
        EXPECT_NEAR(m_Time->GetClockOrigin(), origin, 1e-9);
        EXPECT_NEAR(m_Time->GetCurrentClock().inverseDelta, 1.0f / 0.016f, 1e-2);
    }
}

TEST_F(TimeManagerTest, StallIsClampedAndNotCaughtUp)
{
    SettleAfterReset();
    const double t0 = m_Time->GetCurTime();
    Frame(2.0);
    EXPECT_NEAR(m_Time->GetCurTime() - t0, 0.33333334, 1e-7);
    EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 2.0f, 1e-5);
    Frame(0.016);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.016f, 1e-6);
}

TEST_F(TimeManagerTest, FrameAdvanceByScale)
{
    struct Case
    {
        float scale;
        double realStep;
        double expectedAdvance;
    };
    const Case cases[] = {
        {1.0f, 0.016, 0.016},
        {0.5f, 0.016, 0.008},
        {2.0f, 0.016, 0.032},
        {0.0f, 0.016, 0.0},          // scaled time frozen
        {1.0f, 0.0, 1.0 * 0.00001},  // no realtime passed: minimal step
        {3.0f, 1.0, 0.33333334 * 3}, // clamped, then scaled
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        m_Time->ResetTime();
        m_Time->SetTimeScale(c.scale);
        SettleAfterReset();
        Frame(0.016);
        const double t0 = m_Time->GetCurTime();
        Frame(c.realStep);
        EXPECT_NEAR(m_Time->GetCurTime() - t0, c.expectedAdvance, 1e-6);
        if (c.scale == 0.0f)
        {
            EXPECT_EQ(m_Time->GetCurrentClock().inverseDelta, 1.0f);
        }
    }
}

TEST_F(TimeManagerTest, SmoothingStartsFromFirstDeltaAndRestartsAfterPause)
{
    m_Time->SetTimeScale(0.5f);
    Frame(0.016); // skipped
    Frame(0.1);   // default step
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.01f);
    Frame(0.1);
    // Weight restarted: the first delta after the default step counts fully.
    EXPECT_NEAR(m_Time->GetSmoothDeltaTime(), 0.05f, 1e-6);
    Frame(0.02);
    const float k = 0.2f / (0.2f * 0.8f + 0.2f);
    EXPECT_NEAR(m_Time->GetSmoothDeltaTime(), 0.01f * k + 0.05f * (1 - k), 1e-6);

    m_Time->NotifyPauseChanged();
    Frame(30.0); // long pause
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.5f * 0.02f);
    // The smoothing restarts after the default step: the next delta counts fully.
    Frame(0.03);
    EXPECT_NEAR(m_Time->GetSmoothDeltaTime(), 0.015f, 1e-6);
}

TEST_F(TimeManagerTest, FixedStepsFollowFrameClock)
{
    // First step after a reset runs without advancing the fixed clock.
    ASSERT_TRUE(m_Time->IsFixedStepDue());
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_EQ(m_Time->GetFixedClock().current, 0.0);
    EXPECT_TRUE(m_Time->IsUsingFixedTimeStep());
    EXPECT_FALSE(m_Time->StepFixedTime());
    EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());

    SettleAfterReset();
    RunFixedSteps();
    for (int frame = 0; frame < 10; ++frame)
    {
        const double trailing = m_Time->GetFrameClock().current - m_Time->GetFixedClock().current;
        Frame(0.05);
        const int expected = static_cast<int>(std::floor((trailing + 0.05) / 0.02 + 1e-9));
        EXPECT_EQ(m_Time->IsFixedStepDue(), expected > 0);
        int steps = 0;
        while (m_Time->StepFixedTime())
        {
            ++steps;
            EXPECT_EQ(m_Time->GetCurrentClock().current, m_Time->GetFixedClock().current);
            EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
            EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.02f, 1e-5);
        }
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(m_Time->GetCurrentClock().current, m_Time->GetFrameClock().current);
        EXPECT_LE(m_Time->GetFixedClock().current, m_Time->GetFrameClock().current);
        EXPECT_LT(m_Time->GetFrameClock().current, m_Time->GetFixedClock().current + 0.02);
    }
}

TEST_F(TimeManagerTest, ZeroScaleLeavesFixedRealtimeStanding)
{
    SettleAfterReset();
    Frame(0.05);
    RunFixedSteps();
    const double realtime = m_Time->GetFixedClock().realtime;
    m_Time->SetTimeScale(0.0f);
    Frame(0.05);
    EXPECT_EQ(RunFixedSteps(), 0);
    EXPECT_EQ(m_Time->GetFixedClock().realtime, realtime);
}

TEST_F(TimeManagerTest, TimeScaleValidation)
{
    struct Case
    {
        float value;
        bool accepted;
        const char* message;
    };
    const Case cases[] = {
        {-1.0f, false, "Time.timeScale is out of range. The value cannot be less than 0.0"},
        {-0.0001f, false, "Time.timeScale is out of range. The value cannot be less than 0.0"},
        {std::numeric_limits<float>::quiet_NaN(), false, "Time.timeScale is out of range. The value must be a finite number."},
        {std::numeric_limits<float>::infinity(), false, "Time.timeScale is out of range. The value must be a finite number."},
        {-std::numeric_limits<float>::infinity(), false, "Time.timeScale is out of range. The value cannot be less than 0.0"},
        {0.0f, true, nullptr},
        {100.0f, true, nullptr},
        {1e30f, true, nullptr},
    };
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(0.75f);
        LogRecorder log;
        m_Time->SetTimeScale(c.value);
        if (c.accepted)
        {
            EXPECT_EQ(m_Time->GetTimeScale(), c.value);
            EXPECT_TRUE(log.messages.empty());
        }
        else
        {
            EXPECT_EQ(m_Time->GetTimeScale(), 0.75f);
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], c.message);
        }
    }
}

TEST_F(TimeManagerTest, LargeScaleRunsBoundedFixedStepsAndDropsBacklog)
{
    EXPECT_EQ(m_Time->GetMaxFixedStepsPerFrame(), 17);
    SettleAfterReset();
    RunFixedSteps();
    m_Time->SetTimeScale(1e6f);
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.016);
        for (int step = 0; step < 17; ++step)
        {
            EXPECT_TRUE(m_Time->IsFixedStepDue());
            EXPECT_TRUE(m_Time->StepFixedTime());
        }
        // At the bound the check agrees with the step that is refused.
        EXPECT_FALSE(m_Time->IsFixedStepDue());
        EXPECT_EQ(RunFixedSteps(), 0);
        EXPECT_EQ(m_Time->GetCurrentClock().current, m_Time->GetFrameClock().current);
        EXPECT_LE(m_Time->GetFixedClock().current, m_Time->GetFrameClock().current);
        EXPECT_FALSE(m_Time->IsFixedStepDue());
    }
    // Back at scale 1 the longest frame still fits the bound: nothing is dropped.
    m_Time->SetTimeScale(1.0f);
    Frame(5.0);
    const double trailing = m_Time->GetFrameClock().current - m_Time->GetFixedClock().current;
    EXPECT_EQ(RunFixedSteps(), static_cast<int>(std::floor(trailing / 0.02 + 1e-9)));
}

TEST_F(TimeManagerTest, CheckConsistencyRepairsStoredSettings)
{
    struct Case
    {
        float fixedStep, maxStep, particleStep, timeScale;
        float expectedFixed, expectedMax, expectedParticle, expectedScale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.0f, 0.33333334f, 0.03f, 1.0f, 0.0001f, 0.33333334f, 0.03f, 1.0f},
        {0.0f, 0.0f, 0.0f, 2.0f, 0.0001f, 0.0001f, 0.0001f, 2.0f},
        {50.0f, 1.0f, 0.03f, 1.0f, 10.0f, 10.0f, 10.0f, 1.0f},
        {0.05f, 0.01f, 0.1f, 1.0f, 0.05f, 0.05f, 0.1f, 1.0f},
        {nan, nan, nan, nan, 0.0001f, 0.0001f, 0.0001f, 1.0f},
        {0.02f, 0.33333334f, 0.03f, -3.0f, 0.02f, 0.33333334f, 0.03f, 1.0f},
    };
    for (const Case& c : cases)
    {
        FieldVisitor stored;
        stored.fields = {{"Fixed Timestep", c.fixedStep},
                         {"Maximum Allowed Timestep", c.maxStep},
                         {"m_TimeScale", c.timeScale},
                         {"Maximum Particle Timestep", c.particleStep}};
        stored.reading = true;
        m_Time->Transfer(stored);
        m_Time->CheckConsistency();
        EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed);
        EXPECT_FLOAT_EQ(m_Time->GetMaximumTimestep(), c.expectedMax);
        EXPECT_FLOAT_EQ(m_Time->GetMaximumParticleTimestep(), c.expectedParticle);
        EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), c.expectedScale);
    }
}

TEST_F(TimeManagerTest, StoredFieldsInOrderAndMissingOnesKept)
{
    m_Time->SetTimeScale(0.5f);
    FieldVisitor writer;
    m_Time->Transfer(writer);
    const std::vector<std::pair<std::string, float>> expected = {
        {"Fixed Timestep", 0.02f},
        {"Maximum Allowed Timestep", 0.33333334f},
        {"m_TimeScale", 0.5f},
        {"Maximum Particle Timestep", 0.03f},
    };
    EXPECT_EQ(writer.fields, expected);

    FieldVisitor partial;
    partial.reading = true;
    partial.fields = {{"Fixed Timestep", 0.01f}};
    m_Time->Transfer(partial);
    m_Time->AwakeAfterLoad(kAwakeDefault);
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedClock().smoothedDelta, 0.01f);
    EXPECT_FLOAT_EQ(m_Time->GetFixedClock().inverseDelta, 100.0f);
}

TEST_F(TimeManagerTest, ResetInvokesAfterTimeResetAndRestartsRealtime)
{
    static int s_Calls = 0;
    s_Calls = 0;
    auto callback = [] { ++s_Calls; };
    GlobalCallbacks::Get().afterTimeReset.Register(callback);
    Frame(3.0);
    EXPECT_NEAR(m_Time->GetRealtime(), 3.0, 1e-9);
    m_Time->ResetTime();
    GlobalCallbacks::Get().afterTimeReset.Unregister(callback);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_NEAR(m_Time->GetRealtime(), 0.0, 1e-12);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
}

TEST_F(TimeManagerTest, ReachedThroughManagerTable)
{
    EXPECT_EQ(GetTimeManager(), nullptr);
    SetGlobalManager(kTimeManagerIndex, m_Time);
    EXPECT_EQ(GetTimeManager(), m_Time);
    EXPECT_EQ(GetTimeManagerPtr(), m_Time);
    SetGlobalManager(kTimeManagerIndex, nullptr);
}
} // namespace
