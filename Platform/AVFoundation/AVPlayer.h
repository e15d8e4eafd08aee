// Playback of one asset at a time on a clock: items with a status and an audio mix, the player with
// its rate, current time, seeking and the played-to-end notification, observation of "status" and
// "currentItem", and the audio session's route-change notification. No picture or sound is output:
// see README.md.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/CMTime.h"
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr const char* AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr const char* AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

enum AVKeyValueObservingOptions : uint32_t
{
    AVKeyValueObservingOptionNew = 1,
    AVKeyValueObservingOptionInitial = 4,
};

// What an observer hears: an object value (currentItem; null is the null marker) or a number (status).
struct AVObservedChange
{
    const void* newObject = nullptr;
    int64_t newValue = 0;
};

class AVKeyValueObserver
{
public:
    virtual ~AVKeyValueObserver() = default;
    virtual void ObserveValueForKeyPath(const char* keyPath, const void* object, const AVObservedChange& change,
                                        intptr_t context) = 0;
};

// One observed key of an object, with its observers in the order they were added.
class AVObservable
{
public:
    AVObservable() : m_Alive(std::make_shared<bool>(true)) {}
    virtual ~AVObservable() { *m_Alive = false; }
    AVObservable(const AVObservable&) = delete;
    AVObservable& operator=(const AVObservable&) = delete;
    void AddObserver(AVKeyValueObserver* observer, const char* keyPath, uint32_t options, intptr_t context);
    void RemoveObserver(AVKeyValueObserver* observer, const char* keyPath);
    size_t GetObserverCount() const { return m_Observers.size(); }

protected:
    virtual AVObservedChange CurrentValue(const char* keyPath) const = 0;
    void NotifyObservers(const char* keyPath);

private:
    struct Entry
    {
        AVKeyValueObserver* observer;
        const char* keyPath;
        intptr_t context;
    };
    dynamic_array<Entry> m_Observers;

protected:
    // False once the object is gone: an observer may delete it while it hears a change.
    std::shared_ptr<bool> m_Alive;
};

struct AVAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    CMTime atTime = kCMTimeZero;
};

struct AVAudioMix
{
    dynamic_array<AVAudioMixInputParameters> inputParameters;
};

enum AVPlayerItemStatus : int32_t
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

class AVPlayerItem : public AVObservable
{
public:
    // Holds a reference to the asset.
    explicit AVPlayerItem(AVURLAsset* asset);
    ~AVPlayerItem() override;
    AVPlayerItem(const AVPlayerItem&) = delete;
    AVPlayerItem& operator=(const AVPlayerItem&) = delete;

    AVURLAsset* GetAsset() const { return m_Asset; }
    AVPlayerItemStatus GetStatus() const { return m_Status; }
    const AVError& GetError() const { return m_Error; }
    // The asset's duration once ready, invalid before.
    CMTime GetDuration() const;
    void SetAudioMix(const AVAudioMix& mix) { m_AudioMix = mix; }
    const AVAudioMix& GetAudioMix() const { return m_AudioMix; }

    // The player's side: an item attached to a player decides its status on the next turn.
    void ScheduleStatus();

protected:
    AVObservedChange CurrentValue(const char* keyPath) const override;

private:
    void ResolveStatus();

    AVURLAsset* m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    AVError m_Error;
    AVAudioMix m_AudioMix;
    bool m_StatusScheduled = false;
};

// Clock source of the players, in seconds; by default the main run loop's frame clock.
using AVPlayerHostClock = double (*)();
void AVPlayerSetHostClock(AVPlayerHostClock clock);

class AVPlayer : public AVObservable
{
public:
    // The player does not own its items.
    explicit AVPlayer(AVPlayerItem* item);
    ~AVPlayer() override;
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    AVPlayerItem* GetCurrentItem() const { return m_Item; }
    void ReplaceCurrentItemWithPlayerItem(AVPlayerItem* item);

    float GetRate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    // Held at the item's end once reached.
    CMTime GetCurrentTime();
    // Clamped to the item's duration; completes at once.
    void SeekToTime(const CMTime& time);
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool GetAllowsExternalPlayback() const { return m_AllowsExternalPlayback; }

    // Posts the played-to-end notification (object: the item) once the time reaches the end while
    // playing, and pauses. Called by the players' timer on the main run loop, never from inside a
    // query, so observers may tear the player down.
    void CheckForEnd();
    // Every player that plays, once per tick of the main run loop's players timer.
    static void CheckAllForEnd();

protected:
    AVObservedChange CurrentValue(const char* keyPath) const override;

private:
    double ItemSeconds() const;
    void UpdateTimer();

    AVPlayerItem* m_Item = nullptr;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;
    double m_BaseHost = 0.0;
    bool m_AllowsExternalPlayback = true;
    bool m_EndPosted = false;
};

// The shared audio session. Nothing routes sound on this system; route changes are announced by
// whoever learns of one (AVAudioSessionNotifyRouteChange).
class AVAudioSession
{
public:
    static AVAudioSession& SharedInstance();
    bool SetActive(bool active)
    {
        m_Active = active;
        return true;
    }
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};
void AVAudioSessionNotifyRouteChange();
