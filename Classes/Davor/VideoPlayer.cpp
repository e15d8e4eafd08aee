#include "Classes/Davor/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace
{
constexpr intptr_t kItemStatusContext = 1;
constexpr intptr_t kPlayerCurrentItemContext = 2;

// Set by an audio route change while a player exists; cleared once a texture request restarted
// the player the change had stopped.
bool s_AudioRouteChanged = false;

// The observer is a NotificationObserver, whose first member is its player.
VideoPlayer* OwnerOf(void* observer)
{
    return *static_cast<VideoPlayer**>(observer);
}

void OnItemDidPlayToEnd(void* observer, const Notification& notification)
{
    OwnerOf(observer)->PlayerItemDidReachEnd(notification);
}

void OnAudioRouteChange(void* observer, const Notification& notification)
{
    OwnerOf(observer)->AudioRouteChanged(notification);
}
} // namespace

bool VideoPlayer::CanPlayToTexture(const char* url)
{
    AVURLAsset* asset = AVURLAsset::Create(url);
    const bool isFile = asset != nullptr && asset->IsFileURL();
    if (asset != nullptr)
        asset->Release();
    return isFile;
}

bool VideoPlayer::CheckScalingModeAspectFill(const UIKitSize& videoSize, const UIKitSize& screenSize)
{
    const double w = videoSize.width;
    const double h = videoSize.height;
    const double r = (w / h) / (screenSize.width / screenSize.height);
    return w == std::ceil(static_cast<float>(w * r)) && h == std::ceil(static_cast<float>(h * r));
}

bool VideoPlayer::AudioRouteChangedFlag()
{
    return s_AudioRouteChanged;
}

void VideoPlayer::ResetAudioRouteChangedFlag()
{
    s_AudioRouteChanged = false;
}

VideoPlayer::VideoPlayer() : m_Alive(std::make_shared<bool>(true))
{
}

VideoPlayer::~VideoPlayer()
{
    *m_Alive = false;
    UnloadPlayer();
}

// ---- loading ----

bool VideoPlayer::LoadVideo(const char* url)
{
    AVURLAsset* asset = AVURLAsset::Create(url);
    if (asset == nullptr)
        return false;
    dynamic_array<core::string> keys;
    keys.push_back("tracks");
    keys.push_back("playable");
    std::shared_ptr<bool> alive = m_Alive;
    asset->LoadValuesAsynchronously(keys, [this, alive, asset, keys] {
        if (*alive)
            PrepareAsset(asset, keys);
        asset->Release();
    });
    return true;
}

void VideoPlayer::DropPlayerItem()
{
    if (_playerItem == nullptr)
        return;
    _playerItem->RemoveObserver(this, "status");
    NotificationCenter::Default().RemoveObserver(&m_EndObserver);
    // The player never points at a dropped item.
    if (_player != nullptr && _player->GetCurrentItem() == _playerItem)
        _player->ReplaceCurrentItemWithPlayerItem(nullptr);
    delete _playerItem;
    _playerItem = nullptr;
}

void VideoPlayer::PrepareAsset(AVURLAsset* asset, const dynamic_array<core::string>& keys)
{
    for (const core::string& key : keys)
    {
        AVError error;
        if (asset->StatusOfValueForKey(key.c_str(), &error) == AVKeyValueStatusFailed)
        {
            ReportError(&error, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    AVPlayerItem* previous = _playerItem;
    if (previous != nullptr)
    {
        previous->RemoveObserver(this, "status");
        NotificationCenter::Default().RemoveObserver(&m_EndObserver);
    }
    _playerItem = new AVPlayerItem(asset);
    _playerItem->AddObserver(this, "status", AVKeyValueObservingOptionNew | AVKeyValueObservingOptionInitial,
                             kItemStatusContext);
    NotificationCenter::Default().AddObserver(&m_EndObserver, AVPlayerItemDidPlayToEndTimeNotification, OnItemDidPlayToEnd);

    if (_player == nullptr)
    {
        _player = new AVPlayer(_playerItem);
        _player->AddObserver(this, "currentItem", AVKeyValueObservingOptionNew | AVKeyValueObservingOptionInitial,
                             kPlayerCurrentItemContext);
        _player->SetAllowsExternalPlayback(false);
        AVAudioSession::SharedInstance().SetActive(true);
        NotificationCenter::Default().AddObserver(&m_RouteObserver, AVAudioSessionRouteChangeNotification,
                                                  OnAudioRouteChange);
    }
    if (_player->GetCurrentItem() == _playerItem)
        _player->SeekToTime(kCMTimeZero);
    else
        _player->ReplaceCurrentItemWithPlayerItem(_playerItem);
    delete previous;
}

void VideoPlayer::ObserveValueForKeyPath(const char*, const void*, const AVObservedChange& change, intptr_t context)
{
    if (context == kPlayerCurrentItemContext)
    {
        if (change.newObject == nullptr)
            return;
        _itemReady = true;
        if (_assetReady)
        {
            _playerReady = true;
            if (delegate != nullptr)
                delegate->OnPlayerReady();
        }
    }
    else if (context == kItemStatusContext)
    {
        if (change.newValue == AVPlayerItemStatusReadyToPlay)
        {
            if (_playerItem != nullptr)
            {
                dynamic_array<AVAssetTrack*> videoTracks = _playerItem->GetAsset()->TracksWithMediaType(AVMediaTypeVideo);
                if (!videoTracks.empty())
                    _videoSize = videoTracks[0]->GetNaturalSize();
            }
            _duration = _playerItem != nullptr ? _playerItem->GetDuration() : kCMTimeZero;
            _assetReady = true;
            if (_itemReady)
            {
                _playerReady = true;
                if (delegate != nullptr)
                    delegate->OnPlayerReady();
            }
        }
        else if (change.newValue == AVPlayerItemStatusFailed)
        {
            ReportError(_playerItem != nullptr ? &_playerItem->GetError() : nullptr, "prepareAsset");
        }
    }
}

// ---- playing ----

bool VideoPlayer::PlayWithPrepareBlock(const std::function<bool()>& preparePlayer)
{
    if (!_playerReady)
        return false;
    if (preparePlayer && !preparePlayer())
        return false;
    _curFrameTimestamp = kCMTimeZero;
    _lastFrameTimestamp = kCMTimeZero;
    _player->Play();
    return true;
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepareBlock(nullptr);
}

bool VideoPlayer::PlayToView(VideoPlayerView* view)
{
    return PlayWithPrepareBlock([this, view] {
        if (view != nullptr)
            view->SetPlayer(_player);
        return true;
    });
}

bool VideoPlayer::PlayToTexture()
{
    return PlayWithPrepareBlock([this] { return PrepareReader(); });
}

bool VideoPlayer::IsPlaying() const
{
    return _playerReady && _player != nullptr && _player->GetRate() != 0.0f;
}

void VideoPlayer::Pause()
{
    if (IsPlaying())
        _player->Pause();
}

void VideoPlayer::Resume()
{
    if (_playerReady && _player != nullptr && _player->GetRate() == 0.0f)
        _player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToTimestamp(kCMTimeZero);
}

void VideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::SeekToTimestamp(const CMTime& time)
{
    if (_player != nullptr)
        _player->SeekToTime(time);
    _curFrameTimestamp = time;
    _lastFrameTimestamp = time;
}

float VideoPlayer::DurationSeconds() const
{
    return CMTIME_IS_VALID(_duration) ? static_cast<float>(CMTimeGetSeconds(_duration)) : 0.0f;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!_playerReady || _playerItem == nullptr)
        return false;
    AVAudioMix mix;
    for (AVAssetTrack* track : _playerItem->GetAsset()->TracksWithMediaType(AVMediaTypeAudio))
    {
        AVAudioMixInputParameters parameters;
        parameters.volume = volume;
        parameters.atTime = kCMTimeZero;
        parameters.trackID = track->GetTrackID();
        mix.inputParameters.push_back(parameters);
    }
    _playerItem->SetAudioMix(mix);
    return true;
}

// ---- texture output ----

bool VideoPlayer::PrepareReader()
{
    if (!_playerReady || _playerItem == nullptr)
        return false;
    CleanupAssetReader();

    AVURLAsset* asset = _playerItem->GetAsset();
    if (!asset->IsFileURL())
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    // A movie of sound only has nothing to read pictures from.
    dynamic_array<AVAssetTrack*> videoTracks = asset->TracksWithMediaType(AVMediaTypeVideo);
    if (videoTracks.empty())
    {
        ReportErrorWithString("no video track. no video to texture.", "prepareReader");
        return false;
    }
    AVError error;
    _reader = AVAssetReader::Create(asset, &error);
    if (_reader == nullptr)
    {
        ReportError(&error, "prepareReader");
        return false;
    }
    _reader->SetTimeRange(CMTimeRange{kCMTimeZero, _duration});
    AVAssetReaderTrackOutput* output = new AVAssetReaderTrackOutput(videoTracks[0], kCVPixelFormatType_32BGRA);
    output->SetAlwaysCopiesSampleData(false);
    if (!_reader->CanAddOutput(output))
    {
        delete output;
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        CleanupAssetReader();
        return false;
    }
    _reader->AddOutput(output);
    _videoOut = output;
    if (!_reader->StartReading())
    {
        const AVError readerError = _reader->GetError();
        CleanupAssetReader();
        ReportError(&readerError, "prepareReader");
        return false;
    }
    CleanupCVTextureCache();
    CMVideoSampling_Setup(&_videoSampling);
    return true;
}

intptr_t VideoPlayer::CurFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    intptr_t texture = CMVideoSampling_CurrentTexture(&_videoSampling);

    const CMTime now = _player != nullptr ? _player->GetCurrentTime() : kCMTimeZero;
    if (s_AudioRouteChanged && _player != nullptr && _player->GetRate() == 0.0f)
    {
        // The route change stopped playback: restart it once, so a later pause stays paused.
        _player->SetRate(1.0f);
        s_AudioRouteChanged = false;
    }

    if (CMTimeCompare(now, _curTime) != 0 && _reader->GetStatus() == AVAssetReaderStatusReading)
    {
        _curTime = now;
        while (_reader->GetStatus() == AVAssetReaderStatusReading && CMTimeCompare(_curFrameTimestamp, _curTime) <= 0)
        {
            CMSampleBufferRelease(_cmSampleBuffer);
            _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
            if (_cmSampleBuffer == nullptr)
            {
                CleanupCVTextureCache();
                return 0;
            }
            _curFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(_cmSampleBuffer);
        }
    }

    if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0 && _cmSampleBuffer != nullptr)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        int32_t width = 0;
        int32_t height = 0;
        texture = CMVideoSampling_SampleBuffer(&_videoSampling, _cmSampleBuffer, &width, &height);
        _videoSize.width = width;
        _videoSize.height = height;
    }
    return texture;
}

// ---- tear-down ----

void VideoPlayer::CleanupCVTextureCache()
{
    CMSampleBufferRelease(_cmSampleBuffer);
    _cmSampleBuffer = nullptr;
    CMVideoSampling_Release(&_videoSampling);
}

void VideoPlayer::CleanupAssetReader()
{
    if (_reader != nullptr)
    {
        _reader->CancelReading();
        delete _reader;
    }
    _reader = nullptr;
    _videoOut = nullptr;
}

void VideoPlayer::CleanupPlayer()
{
    if (_player != nullptr)
    {
        NotificationCenter::Default().RemoveObserver(&m_RouteObserver);
        _player->RemoveObserver(this, "currentItem");
        _player->Pause();
        delete _player;
        _player = nullptr;
    }
    if (_playerItem != nullptr)
    {
        NotificationCenter::Default().RemoveObserver(&m_EndObserver);
        _playerItem->RemoveObserver(this, "status");
        delete _playerItem;
        _playerItem = nullptr;
    }
}

void VideoPlayer::UnloadPlayer()
{
    CleanupCVTextureCache();
    CleanupAssetReader();
    CleanupPlayer();
    _videoSize = UIKitSize();
    _duration = kCMTimeZero;
    _curTime = kCMTimeZero;
    _curFrameTimestamp = kCMTimeZero;
    _lastFrameTimestamp = kCMTimeZero;
    _playerReady = false;
    _assetReady = false;
    _itemReady = false;
}

// ---- errors and notifications ----

void VideoPlayer::ReportError(const AVError* error, const char* category)
{
    printf("[%s]Error: %s\n", category, error != nullptr ? error->localizedDescription.c_str() : "");
    if (error != nullptr && !error->localizedFailureReason.empty())
        printf("%s\n", error->localizedFailureReason.c_str());
    if (delegate != nullptr)
        delegate->OnPlayerError(error);
}

void VideoPlayer::ReportErrorWithString(const char* error, const char* category)
{
    printf("[%s]Error: %s\n", category, error);
    if (delegate != nullptr)
        delegate->OnPlayerError(nullptr);
}

void VideoPlayer::PlayerItemDidReachEnd(const Notification& notification)
{
    // Only this player's item ends this movie.
    if (notification.object != _playerItem)
        return;
    if (delegate != nullptr)
        delegate->OnPlayerDidFinishPlayingVideo();
}

void VideoPlayer::AudioRouteChanged(const Notification&)
{
    s_AudioRouteChanged = true;
}
