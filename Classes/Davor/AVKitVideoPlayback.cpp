#include "Classes/Davor/AVKitVideoPlayback.h"

#include "Classes/DavorAppController.h"
#include "Classes/UI/DavorViewController.h"
#include "Platform/Foundation/RunLoop.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
// Never destroyed: a movie still current at exit is not taken down after the engine is gone.
std::shared_ptr<AVKitVideoPlayback>* s_CurrentMovie = nullptr;

std::shared_ptr<AVKitVideoPlayback>& CurrentMovieSlot()
{
    if (s_CurrentMovie == nullptr)
        s_CurrentMovie = new std::shared_ptr<AVKitVideoPlayback>();
    return *s_CurrentMovie;
}

uint32_t MovieSupportedOrientations(AVPlayerViewController*)
{
    UIKitViewController* root = ShellRootViewController();
    return root != nullptr ? root->SupportedInterfaceOrientations() : 30u;
}

bool MoviePrefersStatusBarHidden(AVPlayerViewController*)
{
    if (AVKitVideoPlayback* movie = GetCurrentMovie())
    {
        const AVPlayerViewController* controller = movie->GetVideoViewController();
        return !(controller != nullptr && controller->GetShowsPlaybackControls());
    }
    if (auto* root = dynamic_cast<DavorViewControllerBase*>(ShellRootViewController()))
        return root->PrefersStatusBarHidden();
    return ShellStatusBarHidden();
}
} // namespace

AVKitVideoPlayback* GetCurrentMovie()
{
    return CurrentMovieSlot().get();
}

void SetCurrentMovie(std::shared_ptr<AVKitVideoPlayback> movie)
{
    // The old value is released after the slot changed, so its tear-down sees the new state.
    std::shared_ptr<AVKitVideoPlayback> previous = std::move(CurrentMovieSlot());
    CurrentMovieSlot() = std::move(movie);
}

bool ShellIsFullScreenMoviePlaying()
{
    return GetCurrentMovie() != nullptr;
}

void ShellFullScreenMovieTryResume()
{
    if (AVKitVideoPlayback* movie = GetCurrentMovie())
        movie->OnPlayerTryResume();
}

void AVKitVideoPlayback::Initialize()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;
    AVPlayerViewController::ReplaceSupportedInterfaceOrientations(MovieSupportedOrientations);
    AVPlayerViewController::ReplacePrefersStatusBarHidden(MoviePrefersStatusBarHidden);
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::InitAndPlay(const char* url, const ColorRGBAf& bgColor,
                                                                    bool showControls, const char* videoGravity,
                                                                    bool cancelOnTouch)
{
    Initialize();
    std::shared_ptr<AVKitVideoPlayback> movie(new AVKitVideoPlayback());
    EnginePause(true);
    movie->cancelOnTouch = cancelOnTouch;
    movie->showControls = showControls;
    movie->bgColor = bgColor;
    movie->videoGravity = videoGravity != nullptr ? videoGravity : AVLayerVideoGravityResizeAspect;
    // The scheduled start keeps the presenter alive until it ran.
    core::string address(url != nullptr ? url : "");
    RunLoop::Main().PerformOnNextTurn([movie, address] { movie->ActuallyStartTheMovie(address.c_str()); });
    return movie;
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    Finish();
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const char* url)
{
    std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    videoViewController = new AVPlayerViewController();
    videoViewController->SetShowsPlaybackControls(showControls);
    videoViewController->SetBackgroundColor(bgColor);
    videoViewController->SetVideoGravity(videoGravity.c_str());
    SetTransitioningDelegate(videoViewController, this);
    videoViewController->SetAllowsPictureInPicturePlayback(false);
    if (cancelOnTouch)
    {
        m_CancelRecognizer = new UICancelGestureRecognizer(this, TapAction);
        m_CancelRecognizer->SetDelegate(this);
        UIGestureRecognizer::AddToView(videoViewController->GetView(), m_CancelRecognizer);
    }
    videoPlayer = new VideoPlayer();
    videoPlayer->delegate = this;
    if (!videoPlayer->LoadVideo(url))
        Finish();
}

void AVKitVideoPlayback::TapAction(void* target, UIGestureRecognizer* recognizer)
{
    static_cast<AVKitVideoPlayback*>(target)->HandleTap(recognizer);
}

void AVKitVideoPlayback::HandleTap(UIGestureRecognizer* recognizer)
{
    if (cancelOnTouch && recognizer->GetState() == UIGestureRecognizerStateEnded)
        Finish();
}

void AVKitVideoPlayback::OnPlayerReady()
{
    if (videoViewController == nullptr || videoPlayer == nullptr)
        return;
    videoViewController->SetPlayer(videoPlayer->GetPlayer());
    UIKitSize screen;
    if (ShellAppController != nullptr && ShellAppController->GetRootView() != nullptr)
        screen = ShellAppController->GetRootView()->GetBounds().size;
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->VideoSize(), screen) &&
        videoViewController->GetVideoGravity() == AVLayerVideoGravityResizeAspect)
        videoViewController->SetVideoGravity(AVLayerVideoGravityResizeAspectFill);
    videoPlayer->PlayVideoPlayer();
    UIKitViewController* top = TopMostViewController(ShellRootViewController());
    if (top != nullptr && top != videoViewController && !IsBeingPresented(videoViewController))
        PresentViewController(top, videoViewController, false);
}

void AVKitVideoPlayback::OnPlayerDidFinishPlayingVideo()
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerError(const AVError*)
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (videoPlayer != nullptr && !videoPlayer->IsPlaying())
        videoPlayer->Resume();
}

void* AVKitVideoPlayback::AnimationControllerForDismissedController(UIKitViewController* dismissed)
{
    if (dismissed != nullptr && dismissed == videoViewController)
        Finish();
    return nullptr;
}

void AVKitVideoPlayback::Finish()
{
    // Clearing the current movie may drop the last reference: stay alive to the end.
    std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);

    if (videoViewController != nullptr && TopMostViewController(ShellRootViewController()) == videoViewController &&
        !IsBeingDismissed(videoViewController))
        DismissViewController(videoViewController, false);
    // The dismissal asks this presenter again (the transition delegate), which tears down then.
    AVPlayerViewController* controller = videoViewController;

    // The player, controller and recognizer may be in the middle of the call that led here (an
    // error report, a dismissal, a tap): they are emptied now and deleted on the next turn.
    VideoPlayer* player = videoPlayer;
    videoPlayer = nullptr;
    if (player != nullptr)
    {
        player->UnloadPlayer();
        player->delegate = nullptr;
    }
    videoViewController = nullptr;
    UICancelGestureRecognizer* recognizer = m_CancelRecognizer;
    m_CancelRecognizer = nullptr;
    if (controller != nullptr)
    {
        SetTransitioningDelegate(controller, nullptr);
        controller->SetPlayer(nullptr);
    }
    if (recognizer != nullptr)
        UIGestureRecognizer::RemoveFromView(recognizer);
    if (player != nullptr || controller != nullptr || recognizer != nullptr)
    {
        RunLoop::Main().PerformOnNextTurn([player, controller, recognizer] {
            delete recognizer;
            delete player;
            if (controller != nullptr && GetPresentingViewController(controller) != nullptr)
                DismissViewController(controller, false);
            delete controller;
        });
    }

    // Another movie that became current meanwhile stays current.
    if (GetCurrentMovie() == this)
        SetCurrentMovie(nullptr);
    if (EngineIsPaused())
        EnginePause(false);
}
