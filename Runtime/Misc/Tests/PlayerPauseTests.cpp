#include "Runtime/Misc/PlayerPause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/PreloadManager.h"

using namespace gotest;

namespace
{
std::vector<std::string> s_Received;
std::vector<bool> s_PauseCallbacks;
int s_LowMemoryCalls = 0;

void OnPause(bool paused)
{
    s_PauseCallbacks.push_back(paused);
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
        s_PauseCallbacks.clear();
        s_LowMemoryCalls = 0;
        GlobalCallbacks::Get().pause.Register(&OnPause);
        GlobalCallbacks::Get().lowMemory.Register(&OnLowMemory);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().pause.Unregister(&OnPause);
        GlobalCallbacks::Get().lowMemory.Unregister(&OnLowMemory);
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

TEST_F(PlayerPauseTest, TargetFrameRateIsKept)
{
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
}
} // namespace
