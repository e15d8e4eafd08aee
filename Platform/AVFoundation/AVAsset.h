// Movies as assets: an address, its tracks (video with a natural size, audio), whether it can be
// played and how long it runs. The container is opened with the FFmpeg libraries when the keys
// "tracks" and "playable" are loaded; see README.md.
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/AVFoundation/CMTime.h"
#include "Platform/UIKit/UIKitGeometry.h"
#include "Runtime/Utilities/dynamic_array.h"

// Load statuses of an asset key.
enum AVKeyValueStatus : int32_t
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

inline constexpr const char* AVMediaTypeVideo = "vide";
inline constexpr const char* AVMediaTypeAudio = "soun";

class AVURLAsset;

class AVAssetTrack
{
public:
    AVURLAsset* GetAsset() const { return m_Asset; }
    int32_t GetTrackID() const { return m_TrackID; }
    const char* GetMediaType() const { return m_MediaType; }
    UIKitSize GetNaturalSize() const { return m_NaturalSize; }
    // The container's stream this track reads.
    int32_t GetStreamIndex() const { return m_StreamIndex; }

private:
    friend class AVURLAsset;
    AVURLAsset* m_Asset = nullptr;
    int32_t m_TrackID = 0;
    const char* m_MediaType = AVMediaTypeVideo;
    UIKitSize m_NaturalSize;
    int32_t m_StreamIndex = -1;
    bool m_Decodable = false;
};

// Shared by reference count: items and readers keep their asset alive.
class AVURLAsset
{
public:
    // Null when the text is not an address ("scheme:rest", no spaces or control characters).
    static AVURLAsset* Create(const char* url);
    void Retain() { ++m_RefCount; }
    void Release();

    const core::string& GetURL() const { return m_URL; }
    bool IsFileURL() const { return m_IsFileURL; }
    // What the container libraries open: the path of a file address, the address itself otherwise.
    const core::string& GetOpenPath() const { return m_OpenPath; }

    // Loads the keys on the next turn of the main run loop, then calls the completion there.
    void LoadValuesAsynchronously(const dynamic_array<core::string>& keys, std::function<void()> completion);
    // Status of a key; the error is set for a failed one.
    AVKeyValueStatus StatusOfValueForKey(const char* key, AVError* error) const;

    // Valid once "tracks" loaded.
    const dynamic_array<AVAssetTrack*>& GetTracks() const { return m_Tracks; }
    dynamic_array<AVAssetTrack*> TracksWithMediaType(const char* mediaType) const;
    // A track some decoder can read, video or audio.
    bool IsPlayable() const { return m_Playable; }
    // Invalid when the container does not say.
    CMTime GetDuration() const { return m_Duration; }

private:
    AVURLAsset() = default;
    ~AVURLAsset();
    void LoadTracks();

    core::string m_URL;
    core::string m_OpenPath;
    bool m_IsFileURL = false;
    int32_t m_RefCount = 1;
    AVKeyValueStatus m_TracksStatus = AVKeyValueStatusUnknown;
    AVError m_TracksError;
    dynamic_array<AVAssetTrack*> m_Tracks;
    bool m_Playable = false;
    CMTime m_Duration = kCMTimeZero;
};

// Opening a container failed: the error the media layer reports for it.
AVError AVErrorFromFFmpeg(int32_t code, const char* description);
// The container and codec libraries keep quiet: their failures reach callers as errors.
void QuietMediaLibraries();
