#include "Runtime/Misc/PlayerPause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

using namespace gotest;

namespace
{
// Every call the doubles and the script class below hear, in order.
std::vector<std::string> s_Events;
}

namespace DavorEngine
{
bool s_WantsToQuit = true;

class Application : public ScriptRuntime::Object
{
public:
    static bool Internal_ApplicationWantsToQuit()
    {
        s_Events.push_back("script wants to quit");
        return s_WantsToQuit;
    }
    static void Internal_ApplicationQuit() { s_Events.push_back("script quit"); }
    static void InvokeFocusChanged(bool focus) { s_Events.push_back(focus ? "script focus true" : "script focus false"); }
    static void CallLowMemory() { s_Events.push_back("script low memory"); }
};

void RegisterApplicationScriptClass()
{
    ScriptRuntime::ClassBuilder<Application>("DavorEngine.CoreModule.dll", "DavorEngine", "Application")
        .Base<ScriptRuntime::Object>()
        .Method("Internal_ApplicationWantsToQuit", &Application::Internal_ApplicationWantsToQuit)
        .Method("Internal_ApplicationQuit", &Application::Internal_ApplicationQuit)
        .Method("InvokeFocusChanged", &Application::InvokeFocusChanged)
        .Method("CallLowMemory", &Application::CallLowMemory)
        .Register();
}
} // namespace DavorEngine

namespace
{
class RecordingAudio : public IAudio
{
public:
    void SetPause(bool paused) override { s_Events.push_back(paused ? "audio pause true" : "audio pause false"); }
    void OnApplicationQuit() override { s_Events.push_back("audio quit"); }
    void OnSingleSceneChange() override { s_Events.push_back("audio scene change"); }
};

class RecordingVRDevice : public IVRDevice
{
public:
    bool AllowPauseStateChange(int32_t currentState, int32_t newState) override
    {
        s_Events.push_back("vr allow " + std::to_string(currentState) + " " + std::to_string(newState));
        return m_Allow;
    }
    void SetPlayerPaused(bool paused) override { s_Events.push_back(paused ? "vr paused true" : "vr paused false"); }
    bool m_Allow = true;
};

std::vector<std::string> s_Received;
std::vector<bool> s_PauseCallbacks;
int s_LowMemoryCalls = 0;

void OnPause(bool paused)
{
    s_PauseCallbacks.push_back(paused);
    s_Events.push_back(paused ? "callback pause true" : "callback pause false");
}
void OnLowMemory()
{
    ++s_LowMemoryCalls;
}

void Receive(Object* receiver, int32_t, MessageData& data)
{
    auto* component = static_cast<TracingComponent*>(receiver);
    std::string entry = component->GetGameObjectPtr()->GetName();
    if (data.type != nullptr)
        entry += data.GetScalar<bool>() ? " true" : " false";
    s_Received.push_back(entry);
    s_Events.push_back("message " + entry);
}

template <class T>
T* MakeManager(int index)
{
    T* manager = static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
    manager->Reset();
    SetGlobalManager(index, manager);
    return manager;
}

class PlayerPauseTest : public GameObjectFixture
{
protected:
    void RegisterTestHandlers() override
    {
        for (const MessageIdentifier* message : {&kApplicationPause, &kApplicationFocus, &kApplicationQuit})
            GetMessageHandler().RegisterHandler(TracingComponent::GetTypeStatic(), *message, &Receive, nullptr);
    }
    void SetUp() override
    {
        GameObjectFixture::SetUp();
        ResetPlayerPauseState();
        s_Received.clear();
        s_Events.clear();
        s_PauseCallbacks.clear();
        s_LowMemoryCalls = 0;
        GlobalCallbacks::Get().pause.Register(&OnPause);
        GlobalCallbacks::Get().lowMemory.Register(&OnLowMemory);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().pause.Unregister(&OnPause);
        GlobalCallbacks::Get().lowMemory.Unregister(&OnLowMemory);
        SetIAudio(nullptr);
        SetIVRDevice(nullptr);
        SetScriptingStaticCallRuntime(nullptr);
        ResetPlayerPauseState();
        GameObjectFixture::TearDown();
    }

    void MakeScene()
    {
        GameObject& active = MakeGameObject("active");
        AddComponent<TracingComponent>(active);
        GameObject& inactive = MakeGameObject("inactive", nullptr, false);
        AddComponent<TracingComponent>(inactive);
        GameObject& child = MakeGameObject("childOfInactive", &inactive);
        AddComponent<TracingComponent>(child);
    }

    void StartScripts()
    {
        ScriptRuntime::EnsureInitialized();
        DavorEngine::RegisterApplicationScriptClass();
        InstallScriptingStaticCallRuntime();
    }

    RecordingAudio m_Audio;
    RecordingVRDevice m_VR;
};

TEST_F(PlayerPauseTest, StateChangesFollowTheAllowedTransitions)
{
    MakeManager<BuildSettings>(kBuildSettingsIndex);
    const struct
    {
        PlayerPauseState request;
        PlayerPauseState after;
        std::vector<bool> callbacks;
    } kSteps[] = {
        {kPlayerRunning, kPlayerRunning, {}},         // resuming while running does nothing
        {kPlayerPaused, kPlayerPaused, {true}},
        {kPlayerInterrupted, kPlayerPaused, {}},      // an interruption while paused is ignored
        {kPlayerRunning, kPlayerRunning, {false}},
        {kPlayerInterrupted, kPlayerInterrupted, {}}, // interrupted runs no pause callbacks
        {kPlayerPaused, kPlayerPaused, {true}},
    };
    for (const auto& step : kSteps)
    {
        s_PauseCallbacks.clear();
        SetPlayerPause(step.request, true);
        EXPECT_EQ(GetPlayerPause(), step.after) << step.request;
        EXPECT_EQ(s_PauseCallbacks, step.callbacks) << step.request;
    }
    EXPECT_TRUE(EngineIsPaused());
}

TEST_F(PlayerPauseTest, NothingChangesWithoutBuildSettings)
{
    SetPlayerPause(kPlayerPaused, true);
    SetPlayerFocus(true, false);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_FALSE(GetPlayerFocus());
    EXPECT_TRUE(s_PauseCallbacks.empty());
}

TEST_F(PlayerPauseTest, FocusReachesActiveGameObjectsOnceUnlessForced)
{
    MakeManager<BuildSettings>(kBuildSettingsIndex);
    MakeScene();
    SetPlayerFocus(true, false);
    EXPECT_TRUE(GetPlayerFocus());
    EXPECT_EQ(s_Received, std::vector<std::string>{"active true"});

    SetPlayerFocus(true, false);
    EXPECT_EQ(s_Received.size(), 1u);
    SetPlayerFocus(true, true);
    EXPECT_EQ(s_Received.size(), 2u);
    SetPlayerFocus(false, false);
    EXPECT_EQ(s_Received.back(), "active false");
}

TEST_F(PlayerPauseTest, QuitIsAnnouncedAndGoesAhead)
{
    MakeManager<PlayerSettings>(kPlayerSettingsIndex);
    InputManager* input = MakeManager<InputManager>(kInputManagerIndex);
    MakeScene();
    EXPECT_TRUE(DecideQuit(false));
    EXPECT_EQ(s_Received, std::vector<std::string>{"active"});
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_EQ(input->GetExitCode(), 0);
}

TEST_F(PlayerPauseTest, QuitWithoutPlayerSettingsGoesAheadSilently)
{
    MakeScene();
    EXPECT_TRUE(DecideQuit(false));
    EXPECT_TRUE(s_Received.empty());
}

TEST_F(PlayerPauseTest, LowMemoryRunsTheCallbacks)
{
    HandleLowMemory();
    EXPECT_EQ(s_LowMemoryCalls, 1);
}

TEST_F(PlayerPauseTest, PauseAsksTheVRDeviceFirstAndTellsAudioCallbacksAndDeviceInOrder)
{
    MakeManager<BuildSettings>(kBuildSettingsIndex);
    SetIAudio(&m_Audio);
    SetIVRDevice(&m_VR);
    const struct
    {
        PlayerPauseState request;
        std::vector<std::string> events;
    } kSteps[] = {
        {kPlayerRunning, {"vr allow 0 0"}}, // no change: no audio, no callbacks
        {kPlayerPaused, {"vr allow 0 2", "audio pause true", "callback pause true", "vr paused true"}},
        {kPlayerInterrupted, {"vr allow 2 1"}},
        {kPlayerRunning, {"vr allow 2 0", "audio pause false", "callback pause false", "vr paused false"}},
        // Interrupted pauses the audio but runs no callbacks and tells the device nothing.
        {kPlayerInterrupted, {"vr allow 0 1", "audio pause true"}},
    };
    for (const auto& step : kSteps)
    {
        s_Events.clear();
        SetPlayerPause(step.request, true);
        EXPECT_EQ(s_Events, step.events) << step.request;
    }

    // A refusal of the device changes nothing.
    m_VR.m_Allow = false;
    s_Events.clear();
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerInterrupted);
    EXPECT_EQ(s_Events, std::vector<std::string>{"vr allow 1 2"});
}

TEST_F(PlayerPauseTest, FocusIsAnnouncedToScriptsBeforeTheGameObjects)
{
    MakeManager<BuildSettings>(kBuildSettingsIndex);
    MakeScene();
    StartScripts();
    SetPlayerFocus(true, false);
    SetPlayerFocus(false, false);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"script focus true", "message active true", "script focus false", "message active false"}));

    s_Events.clear();
    HandleLowMemory();
    EXPECT_EQ(s_LowMemoryCalls, 1);
    EXPECT_EQ(s_Events, std::vector<std::string>{"script low memory"});
}

TEST_F(PlayerPauseTest, AQuitTheScriptsDeclineClearsTheQuitFlagsUnlessForced)
{
    MakeManager<PlayerSettings>(kPlayerSettingsIndex);
    InputManager* input = MakeManager<InputManager>(kInputManagerIndex);
    MakeScene();
    StartScripts();
    SetIAudio(&m_Audio);
    DavorEngine::s_WantsToQuit = false;

    EXPECT_FALSE(DecideQuit(false));
    EXPECT_FALSE(input->IsQuitRequested());
    EXPECT_FALSE(input->IsStopRequested());
    EXPECT_EQ(input->GetExitCode(), 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"message active", "script wants to quit"})) << "the quit message goes out anyway";

    s_Events.clear();
    EXPECT_TRUE(DecideQuit(true));
    EXPECT_EQ(s_Events, (std::vector<std::string>{"message active", "script wants to quit", "script quit", "audio quit"}));

    s_Events.clear();
    DavorEngine::s_WantsToQuit = true;
    EXPECT_TRUE(DecideQuit(false));
    EXPECT_TRUE(input->IsQuitRequested());
    EXPECT_EQ(s_Events, (std::vector<std::string>{"message active", "script wants to quit", "script quit", "audio quit"}));
}

TEST_F(PlayerPauseTest, TargetFrameRateIsKept)
{
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
}
} // namespace
