#include "Platform/AVFoundation/AVPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"

namespace
{
double MainRunLoopNow()
{
    return RunLoop::Main().GetClock().Now();
}

AVPlayerHostClock s_HostClock = MainRunLoopNow;

// Players with a non-zero rate, and the timer that watches them reach their end.
std::vector<AVPlayer*>* s_PlayingPlayers = nullptr;
DisplayLink* s_PlayersTimer = nullptr;

void PlayersTimerTick(void*, DisplayLink&)
{
    AVPlayer::CheckAllForEnd();
}
} // namespace

// ---- observation ----

void AVObservable::AddObserver(AVKeyValueObserver* observer, const char* keyPath, uint32_t options, intptr_t context)
{
    if (observer == nullptr || keyPath == nullptr)
        return;
    m_Observers.push_back(Entry{observer, keyPath, context});
    if ((options & AVKeyValueObservingOptionInitial) != 0)
        observer->ObserveValueForKeyPath(keyPath, this, CurrentValue(keyPath), context);
}

void AVObservable::RemoveObserver(AVKeyValueObserver* observer, const char* keyPath)
{
    for (size_t i = 0; i < m_Observers.size(); ++i)
    {
        if (m_Observers[i].observer == observer && strcmp(m_Observers[i].keyPath, keyPath) == 0)
        {
            m_Observers.erase(m_Observers.begin() + i);
            return;
        }
    }
}

void AVObservable::NotifyObservers(const char* keyPath)
{
    // An observer may remove itself (or others) while it hears the change.
    dynamic_array<Entry> observers(m_Observers);
    const AVObservedChange change = CurrentValue(keyPath);
    std::shared_ptr<bool> alive = m_Alive;
    for (const Entry& entry : observers)
    {
        if (!*alive)
            return;
        if (strcmp(entry.keyPath, keyPath) != 0)
            continue;
        bool stillObserving = false;
        for (const Entry& current : m_Observers)
            stillObserving = stillObserving || (current.observer == entry.observer && strcmp(current.keyPath, keyPath) == 0);
        if (stillObserving)
            entry.observer->ObserveValueForKeyPath(keyPath, this, change, entry.context);
    }
}

// ---- items ----

AVPlayerItem::AVPlayerItem(AVURLAsset* asset) : m_Asset(asset)
{
    if (m_Asset != nullptr)
        m_Asset->Retain();
}

AVPlayerItem::~AVPlayerItem()
{
    if (m_Asset != nullptr)
        m_Asset->Release();
}

CMTime AVPlayerItem::GetDuration() const
{
    if (m_Status != AVPlayerItemStatusReadyToPlay || m_Asset == nullptr)
        return kCMTimeInvalid;
    return m_Asset->GetDuration();
}

void AVPlayerItem::ScheduleStatus()
{
    if (m_StatusScheduled || m_Status != AVPlayerItemStatusUnknown)
        return;
    m_StatusScheduled = true;
    std::shared_ptr<bool> alive = m_Alive;
    RunLoop::Main().PerformOnNextTurn([this, alive] {
        if (*alive)
            ResolveStatus();
    });
}

void AVPlayerItem::ResolveStatus()
{
    m_StatusScheduled = false;
    // The asset is still being loaded for someone else: decide once it is.
    if (m_Asset != nullptr && m_Asset->StatusOfValueForKey("tracks", nullptr) == AVKeyValueStatusLoading)
    {
        ScheduleStatus();
        return;
    }
    if (m_Asset == nullptr || m_Asset->StatusOfValueForKey("tracks", nullptr) != AVKeyValueStatusLoaded)
    {
        // An item whose asset was never loaded loads it now (the player needs the tracks).
        if (m_Asset != nullptr && m_Asset->StatusOfValueForKey("tracks", nullptr) == AVKeyValueStatusUnknown)
        {
            dynamic_array<core::string> keys;
            keys.push_back("tracks");
            std::shared_ptr<bool> alive = m_Alive;
            m_Asset->LoadValuesAsynchronously(keys, [this, alive] {
                if (*alive)
                    ResolveStatus();
            });
            return;
        }
    }
    if (m_Asset != nullptr && m_Asset->StatusOfValueForKey("tracks", &m_Error) == AVKeyValueStatusLoaded &&
        m_Asset->IsPlayable())
    {
        m_Status = AVPlayerItemStatusReadyToPlay;
    }
    else
    {
        m_Status = AVPlayerItemStatusFailed;
        if (m_Error.localizedDescription.empty())
        {
            m_Error.code = -11828;
            m_Error.localizedDescription = "Cannot Open";
            m_Error.localizedFailureReason = "This media format is not supported.";
        }
    }
    NotifyObservers("status");
}

AVObservedChange AVPlayerItem::CurrentValue(const char*) const
{
    AVObservedChange change;
    change.newValue = m_Status;
    return change;
}

// ---- player ----

void AVPlayerSetHostClock(AVPlayerHostClock clock)
{
    s_HostClock = clock != nullptr ? clock : MainRunLoopNow;
}

AVPlayer::AVPlayer(AVPlayerItem* item)
{
    m_BaseHost = s_HostClock();
    ReplaceCurrentItemWithPlayerItem(item);
}

AVPlayer::~AVPlayer()
{
    m_Rate = 0.0f;
    UpdateTimer();
}

void AVPlayer::ReplaceCurrentItemWithPlayerItem(AVPlayerItem* item)
{
    if (item == m_Item)
        return;
    m_Item = item;
    m_BaseSeconds = 0.0;
    m_BaseHost = s_HostClock();
    m_EndPosted = false;
    if (m_Item != nullptr)
        m_Item->ScheduleStatus();
    NotifyObservers("currentItem");
}

double AVPlayer::ItemSeconds() const
{
    if (m_Item == nullptr)
        return 0.0;
    const double duration = CMTimeGetSeconds(m_Item->GetDuration());
    double seconds = m_BaseSeconds + (s_HostClock() - m_BaseHost) * m_Rate;
    if (std::isfinite(duration) && seconds > duration)
        seconds = duration;
    return seconds < 0.0 ? 0.0 : seconds;
}

void AVPlayer::SetRate(float rate)
{
    // Time so far is kept at the old rate; the new rate runs from now.
    m_BaseSeconds = ItemSeconds();
    m_BaseHost = s_HostClock();
    m_Rate = rate;
    if (rate != 0.0f)
        m_EndPosted = false;
    UpdateTimer();
}

CMTime AVPlayer::GetCurrentTime()
{
    return CMTimeMakeWithSeconds(ItemSeconds(), 600000);
}

void AVPlayer::SeekToTime(const CMTime& time)
{
    if (!CMTIME_IS_VALID(time))
        return;
    m_BaseSeconds = CMTimeGetSeconds(time);
    const double duration = m_Item != nullptr ? CMTimeGetSeconds(m_Item->GetDuration()) : NAN;
    if (std::isfinite(duration) && m_BaseSeconds > duration)
        m_BaseSeconds = duration;
    if (m_BaseSeconds < 0.0)
        m_BaseSeconds = 0.0;
    m_BaseHost = s_HostClock();
    m_EndPosted = false;
}

void AVPlayer::CheckForEnd()
{
    if (m_Item == nullptr || m_Rate == 0.0f || m_EndPosted || m_Item->GetStatus() != AVPlayerItemStatusReadyToPlay)
        return;
    const double duration = CMTimeGetSeconds(m_Item->GetDuration());
    if (!std::isfinite(duration) || ItemSeconds() < duration)
        return;
    // The item ends paused at its last moment.
    SetRate(0.0f);
    m_EndPosted = true;
    NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, m_Item, nullptr);
}

void AVPlayer::CheckAllForEnd()
{
    if (s_PlayingPlayers == nullptr)
        return;
    // A player may stop (or go away) while the ones before it post their end.
    std::vector<AVPlayer*> players(*s_PlayingPlayers);
    for (AVPlayer* player : players)
    {
        if (s_PlayingPlayers != nullptr &&
            std::find(s_PlayingPlayers->begin(), s_PlayingPlayers->end(), player) != s_PlayingPlayers->end())
            player->CheckForEnd();
    }
}

void AVPlayer::UpdateTimer()
{
    if (s_PlayingPlayers == nullptr)
        s_PlayingPlayers = new std::vector<AVPlayer*>();
    auto found = std::find(s_PlayingPlayers->begin(), s_PlayingPlayers->end(), this);
    if (m_Rate != 0.0f && found == s_PlayingPlayers->end())
        s_PlayingPlayers->push_back(this);
    else if (m_Rate == 0.0f && found != s_PlayingPlayers->end())
        s_PlayingPlayers->erase(found);

    if (!s_PlayingPlayers->empty() && s_PlayersTimer == nullptr)
    {
        s_PlayersTimer = new DisplayLink(&s_PlayingPlayers, PlayersTimerTick);
        s_PlayersTimer->AddToRunLoop(RunLoop::Main());
    }
    else if (s_PlayingPlayers->empty() && s_PlayersTimer != nullptr)
    {
        s_PlayersTimer->Invalidate();
        delete s_PlayersTimer;
        s_PlayersTimer = nullptr;
    }
}

AVObservedChange AVPlayer::CurrentValue(const char*) const
{
    AVObservedChange change;
    change.newObject = m_Item;
    return change;
}

// ---- audio session ----

AVAudioSession& AVAudioSession::SharedInstance()
{
    static AVAudioSession session;
    return session;
}

void AVAudioSessionNotifyRouteChange()
{
    NotificationCenter::Default().Post(AVAudioSessionRouteChangeNotification, &AVAudioSession::SharedInstance(), nullptr);
}
