// A whole frame through the player loop with the core steps filled: the time manager's clocks
// drive the fixed-step repetition and the behaviour managers run the scene's behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

using namespace gotest;

namespace
{
double s_Now = 0.0;
double FakeClock()
{
    return s_Now;
}

bool s_SawFixedClock = true;
void CheckFixedClockIsCurrent()
{
    const TimeManager* time = GetTimeManagerPtr();
    s_SawFixedClock = s_SawFixedClock && time->IsUsingFixedTimeStep() &&
                      time->GetCurrentClock().current == time->GetFixedClock().current;
}

class PlayerLoopFrameTest : public GameObjectFixture
{
protected:
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        s_Now = 50.0;
        TimeManager::SetTimeSource(&FakeClock);
        m_Time = static_cast<TimeManager*>(Object::CreateByType(TimeManager::GetTypeStatic(), TimeManager::GetTypeStatic()));
        ASSERT_NE(m_Time, nullptr);
        m_Time->Reset();
        SetGlobalManager(kTimeManagerIndex, m_Time);
        m_Input = static_cast<InputManager*>(Object::CreateByType(InputManager::GetTypeStatic(), InputManager::GetTypeStatic()));
        ASSERT_NE(m_Input, nullptr);
        m_Input->Reset();
        SetGlobalManager(kInputManagerIndex, m_Input);
        gPlayerLoopCallbacks = {};
        RegisterCorePlayerLoopCallbacks();
    }
    void TearDown() override
    {
        CleanupPlayerLoop();
        gPlayerLoopCallbacks = {};
        DeleteObjectImmediately(m_Input);
        DeleteObjectImmediately(m_Time);
        TimeManager::SetTimeSource(nullptr);
        GameObjectFixture::TearDown();
    }

    void Frame(double seconds)
    {
        s_Now += seconds;
        PlayerLoop();
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(PlayerLoopFrameTest, FixedStepsThenUpdateThenLateUpdateEachFrame)
{
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingBehaviour>(go).SetEnabled(true);
    gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = &CheckFixedClockIsCurrent;

    // Past the frames that follow a reset.
    Frame(0.016);
    Frame(0.016);
    Frame(0.016);
    const float step = m_Time->GetFixedDeltaTime();
    ASSERT_GT(step, 0.0f);

    int totalSteps = 0;
    for (int frame = 0; frame < 8; ++frame)
    {
        const double trailing = m_Time->GetFrameClock().current - m_Time->GetFixedClock().current;
        Trace().clear();
        Frame(0.05);
        const int expectedSteps = static_cast<int>(std::floor((trailing + 0.05) / step + 1e-9));
        std::vector<std::string> expected(static_cast<size_t>(expectedSteps), "fixed go/TracingBehaviour");
        expected.push_back("update go/TracingBehaviour");
        expected.push_back("late go/TracingBehaviour");
        EXPECT_EQ(Trace(), expected) << "frame " << frame;
        // After the fixed steps the frame's own clock is current again.
        EXPECT_FALSE(m_Time->IsUsingFixedTimeStep());
        totalSteps += expectedSteps;
    }
    EXPECT_GT(totalSteps, 8); // 0.05 s frames take more than one fixed step on average
    EXPECT_TRUE(s_SawFixedClock);
}

TEST_F(PlayerLoopFrameTest, NoTimeManagerMeansNoFixedSteps)
{
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingBehaviour>(go).SetEnabled(true);
    SetGlobalManager(kTimeManagerIndex, nullptr);
    Trace().clear();
    Frame(0.05);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"update go/TracingBehaviour", "late go/TracingBehaviour"}));
}
constexpr int32_t kKey = 97;
std::vector<bool> s_KeyDownSeen;
void RecordKeyDown()
{
    s_KeyDownSeen.push_back(GetInputManagerPtr()->GetKeyDown(kKey));
}
void FocusTextField()
{
    GetInputManagerPtr()->SetTextFieldFocus(true);
}

TEST_F(PlayerLoopFrameTest, KeyPressedBeforeAFrameIsDownDuringThatFrameOnly)
{
    gPlayerLoopCallbacks.Update.DirectorUpdate = &RecordKeyDown;
    s_KeyDownSeen.clear();
    m_Input->SetKeyState(kKey, true);
    Frame(0.016);
    Frame(0.016);
    EXPECT_EQ(s_KeyDownSeen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_Input->GetKey(kKey)); // still held
}

TEST_F(PlayerLoopFrameTest, TextFieldTakingFocusResetsTheKeysAtTheEndOfThatFrameOnly)
{
    m_Input->SetKeyState(kKey, true);
    Frame(0.016);
    EXPECT_TRUE(m_Input->GetKey(kKey));

    gPlayerLoopCallbacks.Update.DirectorUpdate = &FocusTextField;
    Frame(0.016);
    EXPECT_FALSE(m_Input->GetKey(kKey));

    // Focus kept from the frame before: keys typed now stay.
    m_Input->SetKeyState(kKey, true);
    Frame(0.016);
    EXPECT_TRUE(m_Input->GetKey(kKey));
}
// Scripts with one mouse-event entry point.
std::vector<int32_t> s_MouseEventCalls;
int s_MouseEventsMethod = 0;
ScriptingClassPtr FindSendMouseEvents(const char* assembly, const char* ns, const char* name)
{
    const bool match = std::string(assembly) == "DavorEngine.CoreModule.dll" && std::string(ns) == "DavorEngine" &&
                       std::string(name) == "SendMouseEvents";
    return match ? reinterpret_cast<ScriptingClassPtr>(&s_MouseEventsMethod) : nullptr;
}
ScriptingMethodPtr FindDoSendMouseEvents(ScriptingClassPtr, const char* name, int argumentCount)
{
    return std::string(name) == "DoSendMouseEvents" && argumentCount == 1 ? reinterpret_cast<ScriptingMethodPtr>(&s_MouseEventsMethod)
                                                                          : nullptr;
}
void RecordMouseEvents(ScriptingMethodPtr, int32_t argument)
{
    s_MouseEventCalls.push_back(argument);
}

TEST_F(PlayerLoopFrameTest, MouseEventsGoToScriptsOnlyWhenTheBuildAsksForThem)
{
    const ScriptingStaticCallRuntime runtime = {&FindSendMouseEvents, &FindDoSendMouseEvents, nullptr, &RecordMouseEvents};
    SetScriptingStaticCallRuntime(&runtime);
    s_MouseEventCalls.clear();
    Frame(0.016); // no build settings
    EXPECT_TRUE(s_MouseEventCalls.empty());

    auto* settings = static_cast<BuildSettings*>(Object::CreateByType(BuildSettings::GetTypeStatic(), BuildSettings::GetTypeStatic()));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->GetUsesOnMouseEvents());
    SetGlobalManager(kBuildSettingsIndex, settings);
    Frame(0.016);
    Frame(0.016);
    EXPECT_EQ(s_MouseEventCalls, (std::vector<int32_t>{1, 1}));

    SetScriptingStaticCallRuntime(nullptr);
    DeleteObjectImmediately(settings);
}
bool TraceDelayedCall(Object*, void* userData)
{
    Trace().push_back(std::string("delayed ") + static_cast<const char*>(userData));
    return false;
}

TEST_F(PlayerLoopFrameTest, DelayedCallsRunInTheStepOfTheirMode)
{
    auto* calls = static_cast<DelayedCallManager*>(
        Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
    ASSERT_NE(calls, nullptr);
    SetGlobalManager(kDelayedCallManagerIndex, calls);
    GameObject& go = MakeGameObject("go");
    Frame(0.016);
    Frame(0.016);
    Frame(0.016);

    const struct
    {
        const char* label;
        int32_t mode;
    } kCalls[] = {
        {"end of frame", DelayedCallManager::kEndOfFrame},
        {"dynamic", DelayedCallManager::kRunDynamicFrameRate},
        {"fixed", DelayedCallManager::kRunFixedFrameRate},
        {"start-up", DelayedCallManager::kRunStartupFrame},
    };
    for (const auto& c : kCalls)
        calls->CallDelayed(&TraceDelayedCall, go.GetInstanceID(), const_cast<char*>(c.label), nullptr, c.mode, 0.0f, 0.0f);
    Trace().clear();
    Frame(0.05);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"delayed start-up", "delayed fixed", "delayed dynamic", "delayed end of frame"}));
    EXPECT_EQ(calls->GetQueuedCount(), 0u);

    // A batch-mode frame skips the end-of-frame pass.
    calls->CallDelayed(&TraceDelayedCall, go.GetInstanceID(), const_cast<char*>("end of frame"), nullptr,
                       DelayedCallManager::kEndOfFrame, 0.0f, 0.0f);
    Trace().clear();
    IsNotBatchModeFrame = false;
    Frame(0.016);
    IsNotBatchModeFrame = true;
    EXPECT_TRUE(Trace().empty());
    Frame(0.016);
    EXPECT_EQ(Trace(), std::vector<std::string>{"delayed end of frame"});

    SetGlobalManager(kDelayedCallManagerIndex, nullptr);
    DeleteObjectImmediately(calls);
}
} // namespace
