#include "Classes/Davor/AVKitVideoPlayback.h"

#include <gtest/gtest.h>

#include <string>

#include "Classes/Davor/Tests/TestMovieWriter.h"
#include "Classes/DavorAppController.h"
#include "Classes/Tests/AppTestSupport.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
// A launched, started application on a virtual run loop; movies are written to a fresh folder.
class FullScreenMovie : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Controller = NewHeadlessTestController();
        ASSERT_NE(nullptr, m_Controller);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(UIApplication::Shared().Launch(*m_Controller, UIApplicationLaunchOptions()));
        EnsureBuildSettingsManager();
        ASSERT_NE(nullptr, GetBuildSettingsPtr());
        RunLoop::Main().RunOnce(false);
        m_LaunchOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ShellAppReady) << m_LaunchOutput;
        ASSERT_FALSE(EngineIsPaused());
        m_Folder = MakeTestFolder();
        m_Screen = m_Controller->GetRootView()->GetBounds().size;
    }

    void TearDown() override
    {
        SetCurrentMovie(nullptr);
        Turns();
        RemoveTestFolder(m_Folder);
    }

    static void Turns(int count = 4)
    {
        for (int i = 0; i < count; ++i)
            RunLoop::Main().RunOnce(false);
    }

    static void Advance(double seconds)
    {
        FrameClock& clock = RunLoop::Main().GetClock();
        clock.WaitUntil(clock.Now() + seconds);
    }

    // A movie of the given size, ten frames at ten per second.
    std::string Movie(const char* name, int width, int height)
    {
        TestMovie movie;
        movie.width = width;
        movie.height = height;
        movie.colors.assign(10, 0x336699);
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(WriteTestMovie(path, movie));
        return "file://" + path;
    }

    // A movie whose aspect ratio is the screen's.
    std::string MatchingMovie()
    {
        // Halved (and kept even) so it stays small; the ratio is what counts.
        const int width = static_cast<int>(m_Screen.width) / 2 * 2;
        const int height = static_cast<int>(m_Screen.height) / 2 * 2;
        EXPECT_EQ(m_Screen.width, width);
        EXPECT_EQ(m_Screen.height, height);
        return Movie("matching.mov", width, height);
    }

    std::shared_ptr<AVKitVideoPlayback> Start(const std::string& url, bool showControls, bool cancelOnTouch,
                                              const char* gravity = AVLayerVideoGravityResizeAspect)
    {
        std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::InitAndPlay(
            url.c_str(), ColorRGBAf(0, 0, 0, 1), showControls, gravity, cancelOnTouch);
        SetCurrentMovie(movie);
        return movie;
    }

    static UIKitViewController* TopMost() { return TopMostViewController(ShellRootViewController()); }

    DavorAppController* m_Controller = nullptr;
    std::string m_LaunchOutput;
    std::string m_Folder;
    UIKitSize m_Screen;
};
} // namespace

TEST_F(FullScreenMovie, MatchingMovieFillsTheScreenAndTheEngineResumesAtTheEnd)
{
    std::shared_ptr<AVKitVideoPlayback> movie = Start(MatchingMovie(), false, false);
    // Paused at once; the start waits for the next turn.
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_TRUE(ShellIsFullScreenMoviePlaying());
    EXPECT_EQ(nullptr, movie->GetVideoViewController());
    Turns();

    AVPlayerViewController* controller = movie->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(controller, TopMost());
    EXPECT_EQ(ShellRootViewController(), GetPresentingViewController(controller));
    EXPECT_EQ(core::string(AVLayerVideoGravityResizeAspectFill), controller->GetVideoGravity());
    EXPECT_FALSE(controller->GetAllowsPictureInPicturePlayback());
    EXPECT_TRUE(movie->GetVideoPlayer()->IsPlaying());
    EXPECT_EQ(movie->GetVideoPlayer()->GetPlayer(), controller->GetPlayer());
    // The movie screen follows the game's orientations; no controls, no status bar.
    EXPECT_EQ(ShellRootViewController()->SupportedInterfaceOrientations(), controller->SupportedInterfaceOrientations());
    EXPECT_TRUE(controller->PrefersStatusBarHidden());
    EXPECT_TRUE(EngineIsPaused());

    Advance(1.5);
    Turns();
    EXPECT_FALSE(ShellIsFullScreenMoviePlaying());
    EXPECT_EQ(ShellRootViewController(), TopMost());
    EXPECT_EQ(nullptr, movie->GetVideoPlayer());
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(FullScreenMovie, NarrowerMovieKeepsAspectFitAndTouchesDoNothingWithoutCancel)
{
    // 4:3 on the device's tall screen.
    std::shared_ptr<AVKitVideoPlayback> movie = Start(Movie("four-three.mov", 64, 48), true, false);
    Turns();
    AVPlayerViewController* controller = movie->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(core::string(AVLayerVideoGravityResizeAspect), controller->GetVideoGravity());
    // Controls shown: the status bar stays.
    EXPECT_FALSE(controller->PrefersStatusBarHidden());

    GestureRecognizersTouchesBegan(controller->GetView());
    GestureRecognizersTouchesEnded(controller->GetView());
    EXPECT_TRUE(ShellIsFullScreenMoviePlaying());
    EXPECT_EQ(controller, TopMost());

    // A second finish finds nothing to take down.
    movie->Finish();
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(ShellRootViewController(), TopMost());
    EnginePause(true);
    movie->Finish();
    EXPECT_EQ(ShellRootViewController(), TopMost());
    EXPECT_EQ(nullptr, movie->GetVideoViewController());
    // It still resumes a paused engine.
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(FullScreenMovie, FirstTouchCancelsTheMovie)
{
    std::shared_ptr<AVKitVideoPlayback> movie = Start(Movie("tap.mov", 64, 48), false, true);
    Turns();
    AVPlayerViewController* controller = movie->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    ASSERT_EQ(controller, TopMost());
    EXPECT_EQ(1u, GestureRecognizerCount());

    GestureRecognizersTouchesBegan(controller->GetView());
    EXPECT_FALSE(ShellIsFullScreenMoviePlaying());
    EXPECT_EQ(ShellRootViewController(), TopMost());
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(0u, GestureRecognizerCount());
    Turns();
}

TEST_F(FullScreenMovie, MovieThatCannotPlayIsNeverPresented)
{
    const std::string missing = "file://" + m_Folder + "/missing.mov";
    for (const std::string& url : {std::string("not a url"), missing})
    {
        testing::internal::CaptureStdout();
        std::shared_ptr<AVKitVideoPlayback> movie = Start(url, false, false);
        EXPECT_TRUE(EngineIsPaused());
        Turns();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ShellIsFullScreenMoviePlaying()) << url;
        EXPECT_EQ(ShellRootViewController(), TopMost()) << url;
        EXPECT_FALSE(EngineIsPaused()) << url;
    }
}

TEST_F(FullScreenMovie, ResumeNudgeRestartsAPausedMovie)
{
    std::shared_ptr<AVKitVideoPlayback> movie = Start(Movie("nudge.mov", 64, 48), false, false);
    Turns();
    ASSERT_NE(nullptr, movie->GetVideoPlayer());
    movie->GetVideoPlayer()->Pause();
    EXPECT_FALSE(movie->GetVideoPlayer()->IsPlaying());
    ShellFullScreenMovieTryResume();
    EXPECT_TRUE(movie->GetVideoPlayer()->IsPlaying());
    // Without a current movie the nudge does nothing.
    SetCurrentMovie(nullptr);
    ShellFullScreenMovieTryResume();
}

TEST_F(FullScreenMovie, DismissalByTheSystemEndsTheMovie)
{
    std::shared_ptr<AVKitVideoPlayback> movie = Start(Movie("dismiss.mov", 64, 48), true, false);
    Turns();
    AVPlayerViewController* controller = movie->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_TRUE(DismissViewController(controller, true));
    EXPECT_FALSE(ShellIsFullScreenMoviePlaying());
    EXPECT_EQ(ShellRootViewController(), TopMost());
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_EQ(nullptr, movie->GetVideoPlayer());
}

TEST_F(FullScreenMovie, FinishOfAnOlderMovieLeavesTheCurrentOneCurrent)
{
    std::shared_ptr<AVKitVideoPlayback> first = Start(Movie("first.mov", 64, 48), false, false);
    Turns();
    std::shared_ptr<AVKitVideoPlayback> second = AVKitVideoPlayback::InitAndPlay(
        ("file://" + m_Folder + "/first.mov").c_str(), ColorRGBAf(0, 0, 0, 1), false, AVLayerVideoGravityResizeAspect, false);
    SetCurrentMovie(second);
    first->Finish();
    EXPECT_EQ(second.get(), GetCurrentMovie());
    EXPECT_TRUE(ShellIsFullScreenMoviePlaying());
    Turns();
    EXPECT_EQ(second->GetVideoViewController(), TopMost());
}
