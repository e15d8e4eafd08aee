#include "Classes/DavorAppController.h"

#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/AppTestSupport.h"
#include "Classes/UI/DavorView.h"
#include "Classes/UI/DavorViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitScreen.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
// Each case runs in its own process: the engine starts once per case.
class DavorAppControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        controller = NewHeadlessTestController();
        ASSERT_NE(nullptr, controller);
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        if (!capturing)
            return;
        // Failures were printed into the capture: show them.
        std::string output = testing::internal::GetCapturedStdout();
        if (HasFailure())
            fputs(output.c_str(), stderr);
    }
    std::string Output()
    {
        capturing = false;
        return testing::internal::GetCapturedStdout();
    }
    // The player's pause state follows the build settings manager.
    static void MakeBuildSettings()
    {
        EnsureBuildSettingsManager();
        ASSERT_NE(nullptr, GetBuildSettingsPtr());
    }
    bool Launch()
    {
        bool launched = UIApplication::Shared().Launch(*controller, UIApplicationLaunchOptions());
        MakeBuildSettings();
        return launched;
    }
    void LaunchAndStart()
    {
        ASSERT_TRUE(Launch());
        RunLoop::Main().RunOnce(false);
        ASSERT_TRUE(ShellAppReady);
    }

    DavorAppController* controller = nullptr;
    bool capturing = true;
};

TEST_F(DavorAppControllerTest, LifecycleRunsInThePlatformOrder)
{
    UIApplication& app = UIApplication::Shared();
    ASSERT_TRUE(Launch());
    // The engine start waits for the run-loop turn after the first activation.
    EXPECT_FALSE(ShellAppReady);
    EXPECT_TRUE(ShellStartScheduled);
    RunLoop::Main().RunOnce(false);
    EXPECT_TRUE(ShellAppReady);
    EXPECT_NE(nullptr, controller->GetDisplayLink());

    app.ResignActive();
    EXPECT_TRUE(ShellResignedActive);
    EXPECT_TRUE(EngineIsPaused());
    app.EnterBackground();
    app.EnterForeground();
    app.BecomeActive();
    EXPECT_FALSE(ShellResignedActive);
    EXPECT_FALSE(EngineIsPaused());
    app.Terminate();
    EXPECT_TRUE(EngineIsCleanedUp());

    // Only the delegate's own lines.
    std::string output, all = Output();
    for (size_t at = 0; at < all.size();)
    {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        if (all.compare(at, 3, "-> ") == 0)
            output += all.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ("-> applicationDidFinishLaunching()\n"
              "-> applicationDidBecomeActive()\n"
              "-> applicationWillResignActive()\n"
              "-> applicationDidEnterBackground()\n"
              "-> applicationWillEnterForeground()\n"
              "-> applicationDidBecomeActive()\n"
              "-> applicationWillResignActive()\n"
              "-> applicationDidEnterBackground()\n"
              "-> applicationWillTerminate()\n",
              output);
}

TEST_F(DavorAppControllerTest, SecondActivationBeforeTheStartSchedulesNothing)
{
    UIApplication& app = UIApplication::Shared();
    ASSERT_TRUE(Launch());
    size_t pending = RunLoop::Main().GetPendingBlockCount();
    app.ResignActive();
    app.BecomeActive();
    // Only the snapshot removal of the second activation was added.
    EXPECT_EQ(pending + 1, RunLoop::Main().GetPendingBlockCount());
    RunLoop::Main().RunOnce(false);
    EXPECT_TRUE(ShellAppReady);
}

TEST_F(DavorAppControllerTest, ResigningWhileScriptsPausedKeepsThePauseOnReturn)
{
    LaunchAndStart();
    EnginePause(true);
    UIApplication::Shared().ResignActive();
    EXPECT_TRUE(ShellPausedBeforeResign);
    UIApplication::Shared().BecomeActive();
    EXPECT_TRUE(EngineIsPaused());
}

TEST_F(DavorAppControllerTest, SnapshotShowsOnlyWhileStillInactive)
{
    LaunchAndStart();
    UIApplication& app = UIApplication::Shared();
    // Active again before the posted snapshot step: no snapshot.
    app.ResignActive();
    app.BecomeActive();
    RunLoop::Main().RunOnce(false);
    EXPECT_FALSE(controller->HasSnapshotView());

    app.ResignActive();
    RunLoop::Main().RunOnce(false);
    EXPECT_TRUE(controller->HasSnapshotView());
    app.BecomeActive();
    RunLoop::Main().RunOnce(false);
    EXPECT_FALSE(controller->HasSnapshotView());
}

TEST_F(DavorAppControllerTest, TicksRunFramesOnlyWhileActive)
{
    LaunchAndStart();
    RunLoop& loop = RunLoop::Main();
    uint64_t before = controller->GetFramesRun();
    loop.GetClock().SetTickLimit(loop.GetClock().GetTickCount() + 3);
    loop.Run();
    EXPECT_EQ(before + 3, controller->GetFramesRun());

    ShellResignedActive = true;
    loop.GetClock().SetTickLimit(loop.GetClock().GetTickCount() + 2);
    loop.Run();
    EXPECT_EQ(before + 3, controller->GetFramesRun());
}

TEST_F(DavorAppControllerTest, QuitHandlerReplacesTheExitAndFramesStop)
{
    LaunchAndStart();
    int calls = 0;
    controller->SetQuitHandler([&] { ++calls; });
    ShellQuitApplication();
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(ShellResignedActive);
    uint64_t before = controller->GetFramesRun();
    RunLoop::Main().RunOnce(true);
    EXPECT_EQ(before, controller->GetFramesRun());
}

TEST_F(DavorAppControllerTest, ScriptQuitCleansUpInTheFrameThenCallsTheQuitHandler)
{
    LaunchAndStart();
    ASSERT_NE(nullptr, GetInputManagerPtr());
    int calls = 0;
    controller->SetQuitHandler([&] { ++calls; });
    GetInputManagerPtr()->QuitApplication(0);
    RunLoop::Main().RunOnce(true);
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(EngineIsCleanedUp());
    EXPECT_TRUE(ShellResignedActive);
    // Later ticks run no frame.
    uint64_t frames = controller->GetFramesRun();
    RunLoop::Main().RunOnce(true);
    EXPECT_EQ(frames, controller->GetFramesRun());
}

TEST_F(DavorAppControllerTest, WindowOrientationsAnswerAllFourWithoutARoot)
{
    UIApplication& app = UIApplication::Shared();
    UIKitWindow window(UIKitRect{});
    EXPECT_EQ(30u, controller->SupportedInterfaceOrientationsForWindow(app, &window));
    DavorPortraitOnlyViewController portrait;
    window.SetRootViewController(&portrait);
    controller->WillChangeStatusBarOrientation(app, 3, 0.0);
    EXPECT_EQ(2u | 8u, controller->SupportedInterfaceOrientationsForWindow(app, &window));
    window.SetRootViewController(nullptr);
}

TEST_F(DavorAppControllerTest, OrientationRequestSwitchesTheLockedControllerAtTheNextTick)
{
    LaunchAndStart();
    GetScreenManagerIPhone().RequestOrientation(kPortrait);
    controller->Repaint();
    UIKitViewController* portraitRoot = controller->GetRootViewController();
    ASSERT_NE(nullptr, dynamic_cast<DavorPortraitOnlyViewController*>(portraitRoot));

    GetScreenManagerIPhone().RequestOrientation(kLandscapeLeft);
    // Nothing changes inside the request; the next tick's repaint applies it.
    EXPECT_EQ(portraitRoot, controller->GetRootViewController());
    controller->Repaint();
    UIKitViewController* root = controller->GetRootViewController();
    EXPECT_NE(nullptr, dynamic_cast<DavorLandscapeRightOnlyViewController*>(root));
    EXPECT_EQ(3, controller->GetInterfaceOrientation());
    EXPECT_EQ(3, controller->GetDavorView()->GetContentOrientation());
    EXPECT_EQ(3, UIApplication::Shared().GetStatusBarOrientation());
    EXPECT_FALSE(EngineOrientationChangeRequested());

    // Asking for the orientation already shown only clears the request.
    GetScreenManagerIPhone().RequestOrientation(kLandscapeLeft);
    controller->Repaint();
    EXPECT_EQ(root, controller->GetRootViewController());
    EXPECT_FALSE(EngineOrientationChangeRequested());
}

TEST_F(DavorAppControllerTest, ViewNotificationsNameTheRootController)
{
    struct Seen
    {
        std::string names;
        const void* object = nullptr;
    } seen;
    NotificationCenter::Default().AddObserver(&seen, "kDavorViewDidAppear", [](void* observer, const Notification& n) {
        static_cast<Seen*>(observer)->names += n.name;
        static_cast<Seen*>(observer)->object = n.object;
    });
    LaunchAndStart();
    EXPECT_EQ("kDavorViewDidAppear", seen.names.substr(0, 19));
    EXPECT_EQ(controller->GetRootViewController(), seen.object);
    NotificationCenter::Default().RemoveObserver(&seen);
}
} // namespace
