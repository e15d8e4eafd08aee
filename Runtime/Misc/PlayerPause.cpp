#include "Runtime/Misc/PlayerPause.h"

#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

MessageIdentifier kApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts, MessageParameterTypeName{"bool"});
MessageIdentifier kApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, MessageParameterTypeName{"bool"});
MessageIdentifier kApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts);

namespace
{
PlayerPauseState s_ApplicationState = kPlayerRunning;
bool s_PlayerFocus = false;
int32_t s_TargetFrameRate = -1;

ScriptingMethodPtr FindApplicationMethod(const char* name, int argumentCount)
{
    ScriptingClassPtr application = FindScriptingClassInAssembly("DavorEngine.CoreModule.dll", "DavorEngine", "Application");
    return application != nullptr ? GetScriptingMethodByName(application, name, argumentCount) : nullptr;
}

void InvokeApplicationMethod(const char* name)
{
    if (ScriptingMethodPtr method = FindApplicationMethod(name, 0))
        InvokeStaticScriptingMethod(method);
}
}

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, const bool* argument)
{
    // By ID: a receiver may destroy other game objects.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids, true);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        if (!gameObject.IsActive())
            continue;
        MessageData data;
        if (argument != nullptr)
            data.SetScalar(*argument, message.GetParameterType());
        gameObject.SendMessage(message, data);
    }
}

void SetPlayerPause(PlayerPauseState state, bool notify)
{
    IVRDevice* vr = GetIVRDevice();
    if (vr != nullptr && !vr->AllowPauseStateChange(s_ApplicationState, state))
        return;
    if (state == s_ApplicationState || (state == kPlayerInterrupted && s_ApplicationState == kPlayerPaused))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;

    const bool audioPaused = state != kPlayerRunning;
    const bool paused = state == kPlayerPaused;
    if (IAudio* audio = GetIAudio())
        audio->SetPause(audioPaused);
    // The time manager only needs to know when the paused state flips: the first frame after it
    // must not advance by the time spent paused.
    if (paused != (s_ApplicationState == kPlayerPaused))
    {
        if (TimeManager* timeManager = GetTimeManagerPtr())
            timeManager->NotifyPauseChanged();
    }

    s_ApplicationState = state;
    if (state == kPlayerInterrupted)
        return;
    if (notify)
        GlobalCallbacks::Get().pause.Invoke(paused);
    if (vr != nullptr)
        vr->SetPlayerPaused(paused);
}

PlayerPauseState GetPlayerPause()
{
    return s_ApplicationState;
}

bool EngineIsPaused()
{
    return s_ApplicationState == kPlayerPaused;
}

void SetPlayerFocus(bool focus, bool force)
{
    if (GetBuildSettingsPtr() == nullptr || (focus == s_PlayerFocus && !force))
        return;
    s_PlayerFocus = focus;
    // No touch stays pressed while the player has no focus.
    if (!focus)
        GetTouchInput().ResetTouchTable();
    if (ScriptingMethodPtr method = FindApplicationMethod("InvokeFocusChanged", 1))
    {
        void* arguments[] = {&focus};
        InvokeStaticScriptingMethodWithArguments(method, arguments);
    }
    SendMessageToEveryActiveGameObject(kApplicationFocus, &focus);
}

bool GetPlayerFocus()
{
    return s_PlayerFocus;
}

void HandleLowMemory()
{
    GlobalCallbacks::Get().lowMemory.Invoke();
    InvokeApplicationMethod("CallLowMemory");
}

void SetTargetFrameRate(int32_t framesPerSecond)
{
    s_TargetFrameRate = framesPerSecond;
}

int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

bool DecideQuit(bool force)
{
    if (GetPlayerSettingsPtr() == nullptr)
        return true;

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->QuitApplication(0);

    SendMessageToEveryActiveGameObject(kApplicationQuit, nullptr);

    bool scriptsAgree = true;
    if (ScriptingMethodPtr method = FindApplicationMethod("Internal_ApplicationWantsToQuit", 0))
        scriptsAgree = InvokeStaticScriptingMethodReturningBool(method, nullptr, true);
    if (!scriptsAgree && !force && input != nullptr)
        input->CancelQuitApplication();

    // Without an input manager there are no flags to keep the scripts' answer in.
    const bool flagSet = input != nullptr ? (input->IsQuitRequested() || input->IsStopRequested()) : scriptsAgree;
    if (!force && !flagSet)
        return false;

    InvokeApplicationMethod("Internal_ApplicationQuit");
    if (IAudio* audio = GetIAudio())
        audio->OnApplicationQuit();
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->ReleaseLoadingScenes();
    return true;
}

void ResetPlayerPauseState()
{
    s_ApplicationState = kPlayerRunning;
    s_PlayerFocus = false;
    s_TargetFrameRate = -1;
}
