#include "Runtime/Misc/PlayerLoopCallbacks.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/DavorSendMessage.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

bool IsNotBatchModeFrame = true;
bool IsBatchMode = false;
bool gPresentPending = true;
bool gPresentRequested = true;
PlayerLoopHooks gPlayerLoopHooks = {};

namespace
{
// The option is read once the start-up options are known, when the engine statics are created.
StaticInitRegistration s_BatchModeOption([](void*) { IsBatchMode = BootConfig::HasKey("batchmode"); }, nullptr);

// The input manager's text-field flag as "PreUpdate/CheckTexFieldInput" saw it this frame.
bool s_TextFieldInputAtCheck = false;

// A static method of the engine's core scripts; null when the scripts lack it (or none are loaded).
ScriptingMethodPtr FindCoreScriptMethod(const char* className, const char* methodName, int argumentCount)
{
    ScriptingClassPtr klass = FindScriptingClassInAssembly("DavorEngine.CoreModule.dll", "DavorEngine", className);
    return GetScriptingMethodByName(klass, methodName, argumentCount);
}

// Calls it with no arguments when it exists.
void InvokeCoreScriptMethod(const char* className, const char* methodName)
{
    InvokeStaticScriptingMethod(FindCoreScriptMethod(className, methodName, 0));
}

// Only builds whose scripts handle mouse events pay for the per-frame raycasts.
void SendMouseEvents()
{
    if (!IsPlayingThisFrame)
        return;
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr || !settings->GetUsesOnMouseEvents())
        return;
    InvokeStaticScriptingMethod(FindCoreScriptMethod("SendMouseEvents", "DoSendMouseEvents", 1), 1);
}

void InvokeOnBeforeRender()
{
    InvokeCoreScriptMethod("Application", "InvokeOnBeforeRender");
}

void ScriptRunDelayedTasks()
{
    // Work the collector's finalizers handed over (script objects letting go of native records).
    ScriptRuntime::RunMainThreadWork();
    InvokeCoreScriptMethod("DavorSynchronizationContext", "ExecuteTasks");
}

void CallHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

// Steps that exist so that the loop has the same shape as on other platforms; they have no
// work here.
void DoNothing()
{
}

void PlayerUpdateTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

void PlayerCleanupCachedData()
{
    CallHook(gPlayerLoopHooks.cleanupCachedData);
}

void UpdateInputManager()
{
    if (!IsPlayingThisFrame)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void CheckTexFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    s_TextFieldInputAtCheck = input != nullptr && input->GetTextFieldFocus();
}

// A text field that took the keyboard during this frame must not leave the keys that typed into
// it held for the game.
void ResetInputAxis()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetTextFieldFocus() && !s_TextFieldInputAtCheck)
        input->ResetInputAxes();
}

void GUIClearEvents()
{
    if (GUIEventManager* events = GUIEventManager::Get())
        events->Clear();
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
}

void RunDelayedCalls(int32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

void ScriptRunDelayedStartupFrame()
{
    RunDelayedCalls(DelayedCallManager::kRunStartupFrame);
}

void ScriptRunDelayedFixedFrameRate()
{
    if (IsPlayingThisFrame)
        RunDelayedCalls(DelayedCallManager::kRunFixedFrameRate);
}

void ScriptRunDelayedDynamicFrameRate()
{
    RunDelayedCalls(DelayedCallManager::kRunDynamicFrameRate);
}

// The behaviour managers exist from the engine's class start-up until its shutdown, which
// brackets every frame.
void ScriptRunBehaviourFixedUpdate()
{
    if (IsPlayingThisFrame)
        GetFixedBehaviourManager().Update();
}

void ScriptRunBehaviourUpdate()
{
    GetBehaviourManager().Update();
}

void ScriptRunBehaviourLateUpdate()
{
    GetLateBehaviourManager().Update();
}

void PlayerSendFrameStarted()
{
    CallHook(gPlayerLoopHooks.frameStarted1);
    CallHook(gPlayerLoopHooks.frameStarted2);
    CallHook(gPlayerLoopHooks.input);
    CallHook(gPlayerLoopHooks.beforeRender);
}

void PlayerUpdateCanvases()
{
    CallHook(gPlayerLoopHooks.beforeCanvases);
    CallHook(gPlayerLoopHooks.afterCanvases);
}

void PlayerEmitCanvasGeometry()
{
    CallHook(gPlayerLoopHooks.beforeCanvasGeometry);
    CallHook(gPlayerLoopHooks.afterCanvasGeometry);
}

void PlayerSendFrameComplete()
{
    if (!IsNotBatchModeFrame)
        return;
    RunDelayedCalls(DelayedCallManager::kEndOfFrame);
    CallHook(gPlayerLoopHooks.frameComplete);
}

void PlayerSendFramePostPresent()
{
    if (!IsNotBatchModeFrame)
        return;
    CallHook(gPlayerLoopHooks.postPresent);
}

void MemoryFrameMaintenance()
{
    MemoryManagerInstance().FrameMaintenance(false);
}
} // namespace

void RegisterCorePlayerLoopCallbacks()
{
    PlayerLoopCallbacks& c = gPlayerLoopCallbacks;

    c.Initialization.PlayerUpdateTime = &PlayerUpdateTime;

    c.EarlyUpdate.GpuTimestamp = &DoNothing;
    c.EarlyUpdate.ExecuteMainThreadJobs = &ExecuteMainThreadJobs;
    c.EarlyUpdate.ClearLines = &DoNothing;
    c.EarlyUpdate.UpdatePreloading = &UpdatePreloadingStep;
    c.EarlyUpdate.PlayerCleanupCachedData = &PlayerCleanupCachedData;
    c.EarlyUpdate.UpdateInputManager = &UpdateInputManager;
    c.EarlyUpdate.ScriptRunDelayedStartupFrame = &ScriptRunDelayedStartupFrame;

    c.FixedUpdate.ClearLines = &DoNothing;
    c.FixedUpdate.ScriptRunBehaviourFixedUpdate = &ScriptRunBehaviourFixedUpdate;
    c.FixedUpdate.ScriptRunDelayedFixedFrameRate = &ScriptRunDelayedFixedFrameRate;

    c.PreUpdate.CheckTexFieldInput = &CheckTexFieldInput;
    c.PreUpdate.SendMouseEvents = &SendMouseEvents;

    c.Update.ScriptRunBehaviourUpdate = &ScriptRunBehaviourUpdate;

    c.Update.ScriptRunDelayedDynamicFrameRate = &ScriptRunDelayedDynamicFrameRate;
    c.Update.ScriptRunDelayedTasks = &ScriptRunDelayedTasks;

    c.PreLateUpdate.ScriptRunBehaviourLateUpdate = &ScriptRunBehaviourLateUpdate;

    c.PostLateUpdate.PlayerSendFrameStarted = &PlayerSendFrameStarted;
    c.PostLateUpdate.ScriptRunDelayedDynamicFrameRate = &ScriptRunDelayedDynamicFrameRate;
    c.PostLateUpdate.PlayerUpdateCanvases = &PlayerUpdateCanvases;
    c.PostLateUpdate.ProcessWebSendMessages = &ProcessWebSendMessages;
    c.PostLateUpdate.PlayerEmitCanvasGeometry = &PlayerEmitCanvasGeometry;
    c.PostLateUpdate.PlayerSendFrameComplete = &PlayerSendFrameComplete;
    c.PostLateUpdate.PlayerSendFramePostPresent = &PlayerSendFramePostPresent;
    c.PostLateUpdate.TriggerEndOfFrameCallbacks = &TriggerEndOfFrameCallbacks;
    c.PostLateUpdate.InputEndFrame = &InputEndFrame;
    c.PostLateUpdate.GUIClearEvents = &GUIClearEvents;
    c.PostLateUpdate.ResetInputAxis = &ResetInputAxis;
    c.PostLateUpdate.MemoryFrameMaintenance = &MemoryFrameMaintenance;

    gPlayerLoopHooks.beforeRender = &InvokeOnBeforeRender;
}
