// The shell's own movie player: one movie address at a time, readiness, end and errors reported to
// a delegate, played into a view or into a texture (the video track is decoded a second time and
// each new frame becomes a native texture through the video texture cache). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Classes/Davor/CMVideoSampling.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/UIKitGeometry.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"

class AVAssetReader;
class AVAssetReaderTrackOutput;
struct CMSampleBuffer;
struct Notification;

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // Null when the failure has no error object.
    virtual void OnPlayerError(const AVError* error) = 0;
};

// The layer a player view shows its player's pictures in.
class AVPlayerLayer
{
public:
    AVPlayer* GetPlayer() const { return m_Player; }
    void SetPlayer(AVPlayer* player) { m_Player = player; }

private:
    AVPlayer* m_Player = nullptr;
};

class VideoPlayerView : public UIKitViewNode
{
public:
    ~VideoPlayerView() override { m_Layer.SetPlayer(nullptr); }
    AVPlayerLayer* GetLayer() { return &m_Layer; }
    AVPlayer* GetPlayer() const { return m_Layer.GetPlayer(); }
    void SetPlayer(AVPlayer* player) { m_Layer.SetPlayer(player); }

private:
    AVPlayerLayer m_Layer;
};

class VideoPlayer : public AVKeyValueObserver
{
public:
    // True exactly for a file address.
    static bool CanPlayToTexture(const char* url);
    static bool CheckScalingModeAspectFill(const UIKitSize& videoSize, const UIKitSize& screenSize);

    VideoPlayer();
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    VideoPlayerDelegate* delegate = nullptr;
    AVPlayer* GetPlayer() const { return _player; }

    // False when no asset can be made for the address; otherwise preparation is under way.
    bool LoadVideo(const char* url);
    bool PlayVideoPlayer();
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    // The common start; the step, when given, may veto.
    bool PlayWithPrepareBlock(const std::function<bool()>& preparePlayer);
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Rewind();
    // Whole seconds: the fraction is dropped.
    void SeekTo(float seconds);
    void SeekToTimestamp(const CMTime& time);
    // The native texture of the frame to show now, 0 for none. Once per rendered frame.
    intptr_t CurFrameTexture();
    // False before the player is ready.
    bool SetAudioVolume(float volume);
    bool ReadyToPlay() const { return _playerReady; }
    UIKitSize VideoSize() const { return _videoSize; }
    CMTime Duration() const { return _duration; }
    // 0 while the duration is not valid.
    float DurationSeconds() const;

    void UnloadPlayer();
    void CleanupCVTextureCache();
    void CleanupAssetReader();
    void CleanupPlayer();

    void ReportError(const AVError* error, const char* category);
    void ReportErrorWithString(const char* error, const char* category);
    void PrepareAsset(AVURLAsset* asset, const dynamic_array<core::string>& keys);
    bool PrepareReader();

    void PlayerItemDidReachEnd(const Notification& notification);
    void AudioRouteChanged(const Notification& notification);
    void ObserveValueForKeyPath(const char* keyPath, const void* object, const AVObservedChange& change,
                                intptr_t context) override;

    // The process-wide flag a route change sets while a player exists.
    static bool AudioRouteChangedFlag();
    static void ResetAudioRouteChangedFlag();

private:
    // Notification observers: one per name, so each can be removed on its own.
    struct NotificationObserver
    {
        VideoPlayer* owner;
    };
    void DropPlayerItem();

    AVPlayerItem* _playerItem = nullptr;
    AVPlayer* _player = nullptr;
    AVAssetReader* _reader = nullptr;
    AVAssetReaderTrackOutput* _videoOut = nullptr;
    CMSampleBuffer* _cmSampleBuffer = nullptr;
    CMVideoSampling _videoSampling = {};
    CMTime _duration = kCMTimeZero;
    CMTime _curTime = kCMTimeZero;
    CMTime _curFrameTimestamp = kCMTimeZero;
    CMTime _lastFrameTimestamp = kCMTimeZero;
    UIKitSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    NotificationObserver m_EndObserver = {this};
    NotificationObserver m_RouteObserver = {this};
    // False once the player is gone, for an asset load that completes later.
    std::shared_ptr<bool> m_Alive;
};
