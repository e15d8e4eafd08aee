// A movie played full screen over the game: the engine pauses, the system's movie screen is
// presented over the application's controllers and driven by the shell video player, a touch may
// cancel it, and whichever way it ends the screen goes and the engine resumes. One movie at a time.
#pragma once

#include <memory>
#include <mutex>

#include "Classes/Davor/VideoPlayer.h"
#include "Platform/AVKit/AVPlayerViewController.h"
#include "Platform/AVKit/GestureRecognizer.h"
#include "Platform/AVKit/ViewControllerPresentation.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"

// Recognises as soon as a touch begins, so its action runs on the first touch.
class UICancelGestureRecognizer : public UITapGestureRecognizer
{
public:
    using UITapGestureRecognizer::UITapGestureRecognizer;
    void TouchesBegan() override { SetState(UIGestureRecognizerStateEnded); }
};

class AVKitVideoPlayback : public VideoPlayerDelegate,
                           public UIViewControllerTransitioningDelegate,
                           public UIGestureRecognizerDelegate,
                           public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // Pauses the engine and schedules the start for the next turn of the main run loop. The caller
    // makes the result the current movie (SetCurrentMovie).
    static std::shared_ptr<AVKitVideoPlayback> InitAndPlay(const char* url, const ColorRGBAf& bgColor, bool showControls,
                                                           const char* videoGravity, bool cancelOnTouch);
    // Runs Finish.
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    void ActuallyStartTheMovie(const char* url);
    void HandleTap(UIGestureRecognizer* recognizer);
    // Takes the movie down; safe to run more than once.
    void Finish();

    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override;
    void OnPlayerError(const AVError* error) override;
    void OnPlayerTryResume();
    void* AnimationControllerForDismissedController(UIKitViewController* dismissed) override;

    AVPlayerViewController* GetVideoViewController() const { return videoViewController; }
    VideoPlayer* GetVideoPlayer() const { return videoPlayer; }

private:
    AVKitVideoPlayback() = default;
    static void Initialize();
    static void TapAction(void* target, UIGestureRecognizer* recognizer);

    AVPlayerViewController* videoViewController = nullptr;
    VideoPlayer* videoPlayer = nullptr;
    ColorRGBAf bgColor;
    core::string videoGravity;
    bool showControls = false;
    bool cancelOnTouch = false;
    UICancelGestureRecognizer* m_CancelRecognizer = nullptr;
    std::recursive_mutex m_Lock;
};

// The movie showing now, or null.
AVKitVideoPlayback* GetCurrentMovie();
void SetCurrentMovie(std::shared_ptr<AVKitVideoPlayback> movie);

// For the application delegate.
bool ShellIsFullScreenMoviePlaying();
void ShellFullScreenMovieTryResume();
