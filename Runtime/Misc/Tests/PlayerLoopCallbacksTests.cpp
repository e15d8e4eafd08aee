#include "Runtime/Misc/PlayerLoopCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GfxDevice/EndOfFrameCallback.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

namespace
{
std::vector<std::string> s_Calls;

template <char... Name>
void Hook()
{
    s_Calls.push_back(std::string{Name...});
}

class PlayerLoopCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        gPlayerLoopCallbacks = {};
        gPlayerLoopHooks = {};
        IsNotBatchModeFrame = true;
        IsBatchMode = false;
        CreateBehaviourManagers();
        RegisterCorePlayerLoopCallbacks();
    }
    void TearDown() override
    {
        CleanupPlayerLoop();
        gPlayerLoopCallbacks = {};
        gPlayerLoopHooks = {};
        DestroyBehaviourManagers();
    }
};

TEST_F(PlayerLoopCallbacksTest, CoreFillsOnlyStepsItOwns)
{
    const char* kFilledHere[] = {
        "Initialization/PlayerUpdateTime",
        "EarlyUpdate/GpuTimestamp",
        "EarlyUpdate/ExecuteMainThreadJobs",
        "EarlyUpdate/ClearLines",
        "EarlyUpdate/UpdatePreloading",
        "EarlyUpdate/PlayerCleanupCachedData",
        "EarlyUpdate/UpdateInputManager",
        "EarlyUpdate/ScriptRunDelayedStartupFrame",
        "FixedUpdate/ScriptRunDelayedFixedFrameRate",
        "Update/ScriptRunDelayedDynamicFrameRate",
        "PostLateUpdate/ScriptRunDelayedDynamicFrameRate",
        "PreUpdate/CheckTexFieldInput",
        "PreUpdate/SendMouseEvents",
        "PostLateUpdate/InputEndFrame",
        "PostLateUpdate/ResetInputAxis",
        "PostLateUpdate/GUIClearEvents",
        "FixedUpdate/ClearLines",
        "FixedUpdate/ScriptRunBehaviourFixedUpdate",
        "Update/ScriptRunBehaviourUpdate",
        "Update/ScriptRunDelayedTasks",
        "PreLateUpdate/ScriptRunBehaviourLateUpdate",
        "PostLateUpdate/PlayerSendFrameStarted",
        "PostLateUpdate/PlayerUpdateCanvases",
        "PostLateUpdate/ProcessWebSendMessages",
        "PostLateUpdate/PlayerEmitCanvasGeometry",
        "PostLateUpdate/PlayerSendFrameComplete",
        "PostLateUpdate/PlayerSendFramePostPresent",
        "PostLateUpdate/TriggerEndOfFrameCallbacks",
        "PostLateUpdate/MemoryFrameMaintenance",
    };
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        const PlayerLoopSystemInfo* info = GetPlayerLoopSystemInfo(i);
        bool expected = false;
        for (const char* name : kFilledHere)
            expected = expected || std::string(name) == info->name;
        EXPECT_EQ(*info->variable != nullptr, expected) << info->name;
        if (*info->variable != nullptr)
        {
            EXPECT_EQ(info->filledBy, PlayerLoopFiller::Core) << info->name;
        }
    }
}

TEST_F(PlayerLoopCallbacksTest, HooksRunInTheirStepsInOrder)
{
    gPlayerLoopHooks.frameStarted1 = &Hook<'f', '1'>;
    gPlayerLoopHooks.input = &Hook<'i'>;
    gPlayerLoopHooks.beforeRender = &Hook<'r'>;
    gPlayerLoopHooks.beforeCanvases = &Hook<'b', 'c'>;
    gPlayerLoopHooks.afterCanvases = &Hook<'a', 'c'>;
    gPlayerLoopHooks.beforeCanvasGeometry = &Hook<'b', 'g'>;
    gPlayerLoopHooks.afterCanvasGeometry = &Hook<'a', 'g'>;
    gPlayerLoopHooks.frameComplete = &Hook<'f', 'c'>;
    gPlayerLoopHooks.postPresent = &Hook<'p', 'p'>;
    gPlayerLoopHooks.cleanupCachedData = &Hook<'c', 'd'>;
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"cd", "f1", "i", "r", "bc", "ac", "bg", "ag", "fc", "pp"}));
}

TEST_F(PlayerLoopCallbacksTest, BatchModeFrameSkipsTheFrameCompleteAndPostPresentHooks)
{
    gPlayerLoopHooks.frameStarted1 = &Hook<'f', '1'>;
    gPlayerLoopHooks.frameComplete = &Hook<'f', 'c'>;
    gPlayerLoopHooks.postPresent = &Hook<'p', 'p'>;
    IsNotBatchModeFrame = false;
    PlayerLoop();
    EXPECT_EQ(s_Calls, std::vector<std::string>{"f1"});
}

class CountingCallback final : public EndOfFrameCallback
{
public:
    explicit CountingCallback(int& count) : m_Count(count) {}
    void Invoke() override
    {
        ++m_Count;
        delete this;
    }

private:
    int& m_Count;
};

TEST_F(PlayerLoopCallbacksTest, EachFrameRunsItsEndOfFrameCallbacks)
{
    int thisFrame = 0;
    int nextFrame = 0;
    RegisterEndOfFrameCallback(new CountingCallback(thisFrame), false);
    RegisterEndOfFrameCallback(new CountingCallback(nextFrame), true);
    PlayerLoop();
    EXPECT_EQ(thisFrame, 1);
    EXPECT_EQ(nextFrame, 0);
    PlayerLoop();
    EXPECT_EQ(nextFrame, 1);
}

void CountJob(void* userData)
{
    ++*static_cast<int*>(userData);
}

TEST_F(PlayerLoopCallbacksTest, MainThreadJobsRunInTheFrame)
{
    PlayerLoop(); // no background queue: nothing to run
    CreateBackgroundJobQueue();
    int ran = 0;
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&CountJob, &ran);
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&CountJob, &ran);
    PlayerLoop();
    EXPECT_EQ(ran, 2);
    DestroyBackgroundJobQueue();
}
TEST(PlayerLoopFlagsTest, BatchModeComesFromTheStartUpOptions)
{
    const struct
    {
        bool option;
        bool batchMode;
    } kCases[] = {{false, false}, {true, true}};
    for (const auto& c : kCases)
    {
        BootConfig::GetGlobalConfig().Clear();
        if (c.option)
            BootConfig::GetGlobalConfig().Set("batchmode", nullptr);
        IsBatchMode = !c.batchMode;
        StaticInitRegistry::InitializeAll();
        EXPECT_EQ(IsBatchMode, c.batchMode) << c.option;
        StaticInitRegistry::CleanupAll();
    }
    BootConfig::GetGlobalConfig().Clear();
    EXPECT_TRUE(IsNotBatchModeFrame); // a frame is not a batch-mode frame until the shell says so
}
// A script runtime with the core scripts' two per-frame entry points.
std::vector<std::string> s_ScriptCalls;
const char* const kScriptMethods[] = {"DavorEngine.CoreModule.dll|DavorEngine|Application.InvokeOnBeforeRender",
                                      "DavorEngine.CoreModule.dll|DavorEngine|DavorSynchronizationContext.ExecuteTasks"};
std::string s_LastClass;
ScriptingClassPtr FindCoreClass(const char* assembly, const char* ns, const char* name)
{
    s_LastClass = std::string(assembly) + "|" + ns + "|" + name;
    return reinterpret_cast<ScriptingClassPtr>(&s_LastClass);
}
ScriptingMethodPtr FindCoreMethod(ScriptingClassPtr klass, const char* name, int argumentCount)
{
    const std::string full = *reinterpret_cast<std::string*>(klass) + "." + name;
    for (const char* known : kScriptMethods)
        if (full == known && argumentCount == 0)
            return reinterpret_cast<ScriptingMethodPtr>(const_cast<char*>(known));
    return nullptr;
}
void RecordScriptCall(ScriptingMethodPtr method)
{
    const std::string full = reinterpret_cast<const char*>(method);
    s_ScriptCalls.push_back(full.substr(full.rfind('|') + 1));
}

TEST_F(PlayerLoopCallbacksTest, CoreScriptEntryPointsRunOncePerFrameInTheirSteps)
{
    PlayerLoop(); // without a script runtime nothing is called
    const ScriptingStaticCallRuntime runtime = {&FindCoreClass, &FindCoreMethod, &RecordScriptCall, nullptr};
    SetScriptingStaticCallRuntime(&runtime);
    s_ScriptCalls.clear();
    PlayerLoop();
    SetScriptingStaticCallRuntime(nullptr);
    EXPECT_EQ(s_ScriptCalls, (std::vector<std::string>{"DavorSynchronizationContext.ExecuteTasks", "Application.InvokeOnBeforeRender"}));
}
int s_EventsSeenInUpdate = -1;
void CountQueuedEvents()
{
    s_EventsSeenInUpdate = GUIEventManager::Get()->GetEventCount();
}

TEST_F(PlayerLoopCallbacksTest, QueuedGUIEventsLastUntilTheEndOfTheFrame)
{
    PlayerLoop(); // before the runtime statics there is no queue: nothing to clear
    StaticInitRegistry::InitializeAll();
    InputEvent event;
    event.type = 0;
    GUIEventManager::Get()->QueueEvent(event);
    GUIEventManager::Get()->QueueEvent(event);
    gPlayerLoopCallbacks.Update.DirectorUpdate = &CountQueuedEvents;
    PlayerLoop();
    EXPECT_EQ(s_EventsSeenInUpdate, 2);
    EXPECT_EQ(GUIEventManager::Get()->GetEventCount(), 0);
    StaticInitRegistry::CleanupAll();
}
} // namespace
