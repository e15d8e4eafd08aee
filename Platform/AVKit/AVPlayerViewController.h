// The system's movie screen: a controller whose view shows a player with a video gravity, a
// background colour and optional playback controls. Two of its answers (supported orientations,
// status bar hidden) can be replaced process-wide, as the shell does so the movie screen follows the
// game's rules. Nothing is drawn: see README.md.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitViewHierarchy.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"

class AVPlayer;

inline constexpr const char* AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class AVPlayerViewController : public UIKitViewController
{
public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;
    AVPlayerViewController(const AVPlayerViewController&) = delete;
    AVPlayerViewController& operator=(const AVPlayerViewController&) = delete;

    AVPlayer* GetPlayer() const { return m_Player; }
    void SetPlayer(AVPlayer* player) { m_Player = player; }
    bool GetShowsPlaybackControls() const { return m_ShowsPlaybackControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsPlaybackControls = shows; }
    const core::string& GetVideoGravity() const { return m_VideoGravity; }
    void SetVideoGravity(const char* gravity) { m_VideoGravity = gravity != nullptr ? gravity : AVLayerVideoGravityResizeAspect; }
    bool GetAllowsPictureInPicturePlayback() const { return m_AllowsPictureInPicturePlayback; }
    void SetAllowsPictureInPicturePlayback(bool allows) { m_AllowsPictureInPicturePlayback = allows; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackgroundColor = color; }

    uint32_t SupportedInterfaceOrientations() override;
    virtual bool PrefersStatusBarHidden();

    // Replacement answers for every movie screen; null restores the class's own.
    using OrientationsAnswer = uint32_t (*)(AVPlayerViewController* controller);
    using StatusBarAnswer = bool (*)(AVPlayerViewController* controller);
    static void ReplaceSupportedInterfaceOrientations(OrientationsAnswer answer);
    static void ReplacePrefersStatusBarHidden(StatusBarAnswer answer);

private:
    AVPlayer* m_Player = nullptr;
    bool m_ShowsPlaybackControls = true;
    bool m_AllowsPictureInPicturePlayback = true;
    core::string m_VideoGravity;
    ColorRGBAf m_BackgroundColor;
    UIKitViewNode* m_OwnView = nullptr;
};
