#include "Runtime/GameCode/DelayedCallManager.h"

#include <limits>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/TimeManager.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(DelayedCallManager, kDelayedCallManagerClassID, kTypeNoFlags)

DelayedCallManager::DelayedCallManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Next(m_Queue.end()), m_UpdateCounter(0)
{
}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::CleanupBeforeDelete()
{
    ClearAll();
    GlobalGameManager::CleanupBeforeDelete();
}

void DelayedCallManager::CallDelayed(Callback callback, InstanceID object, void* userData, CleanupCallback cleanup, int32_t modeFlags,
                                     float delay, float repeatInterval)
{
    const TimeManager* time = GetTimeManagerPtr();
    double base = std::numeric_limits<double>::max();
    if (time != nullptr)
    {
        if ((modeFlags & kRunFixedFrameRate) != 0)
            base = time->GetFixedClock().current;
        if ((modeFlags & kRunDynamicFrameRate) != 0)
            base = base < time->GetFrameClock().current ? base : time->GetFrameClock().current;
        if ((modeFlags & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
            base = time->GetCurrentClock().current;
    }
    else
    {
        base = 0.0;
    }

    Entry entry;
    entry.earliestFrame = (modeFlags & kWaitForNextFrame) != 0 && time != nullptr ? time->GetFrameCount() + 1 : -1;
    entry.repeatInterval = repeatInterval;
    entry.repeating = repeatInterval != 0.0f;
    entry.userData = userData;
    entry.callback = callback;
    entry.cleanup = cleanup;
    entry.object = object;
    entry.modeFlags = modeFlags;
    entry.timeStamp = m_UpdateCounter;
    m_Queue.emplace(static_cast<double>(delay) + base, entry);
}

DelayedCallManager::Queue::iterator DelayedCallManager::Erase(Queue::iterator it)
{
    if (it == m_Next)
        ++m_Next;
    return m_Queue.erase(it);
}

template <typename Predicate>
void DelayedCallManager::CancelWhere(Predicate predicate)
{
    for (auto it = m_Queue.begin(); it != m_Queue.end();)
    {
        if (!predicate(it->second))
        {
            ++it;
            continue;
        }
        Entry removed = it->second;
        it = Erase(it);
        // The clean-up may queue or cancel calls: continue from a position that is still valid.
        if (removed.cleanup != nullptr)
        {
            const double key = it != m_Queue.end() ? it->first : 0.0;
            const bool atEnd = it == m_Queue.end();
            removed.cleanup(removed.userData);
            it = atEnd ? m_Queue.end() : m_Queue.lower_bound(key);
        }
    }
}

void DelayedCallManager::CancelCallDelayed(InstanceID object, Callback callback, MatchFunction match, void* matchData)
{
    CancelWhere([&](const Entry& entry) {
        return entry.object == object && entry.callback == callback && (match == nullptr || match(entry.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayedPair(InstanceID object, Callback callbackA, Callback callbackB)
{
    CancelWhere([&](const Entry& entry) { return entry.object == object && (entry.callback == callbackA || entry.callback == callbackB); });
}

bool DelayedCallManager::HasDelayedCall(InstanceID object, Callback callback, MatchFunction match, void* matchData) const
{
    for (const auto& item : m_Queue)
    {
        const Entry& entry = item.second;
        if (entry.object == object && entry.callback == callback && (match == nullptr || match(entry.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    while (!m_Queue.empty())
    {
        // Taken out before its call, so that a call that queues or cancels others (or clears
        // again) never meets an entry that is half gone.
        const Entry entry = m_Queue.begin()->second;
        Erase(m_Queue.begin());
        if ((entry.modeFlags & kRunOnClearAll) != 0)
            if (Object* object = Object::FindRegisteredObject(entry.object))
                entry.callback(object, entry.userData);
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
    m_Next = m_Queue.end();
}

void DelayedCallManager::Update(int32_t mask)
{
    const TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurrentClock().current : 0.0;
    const int32_t frame = time != nullptr ? time->GetFrameCount() : 0;
    ++m_UpdateCounter;

    auto it = m_Queue.begin();
    while (it != m_Queue.end() && !(it->first > now))
    {
        m_Next = std::next(it);
        Entry& entry = it->second;
        if ((entry.modeFlags & mask) == 0 || entry.timeStamp == m_UpdateCounter || entry.earliestFrame > frame)
        {
            it = m_Next;
            continue;
        }

        Object* object = Object::FindRegisteredObject(entry.object);
        if (object == nullptr)
        {
            Entry dropped = entry;
            Erase(it);
            if (dropped.cleanup != nullptr)
                dropped.cleanup(dropped.userData);
            it = m_Next;
            continue;
        }

        Entry call = entry;
        if (call.repeating)
        {
            Entry requeued = call;
            if ((requeued.modeFlags & kWaitForNextFrame) != 0)
                requeued.earliestFrame = (time != nullptr ? time->GetFrameCount() : 0) + 1;
            // Stamped with this pass so that a short (or non-positive) interval that lands behind
            // the next position cannot run again before the next pass.
            requeued.timeStamp = m_UpdateCounter;
            m_Queue.emplace(it->first + static_cast<double>(call.repeatInterval), requeued);
            Erase(it);
            call.callback(object, call.userData);
        }
        else
        {
            Erase(it);
            if (call.callback(object, call.userData) && call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        it = m_Next;
    }
    m_Next = m_Queue.end();
}

DelayedCallManager& GetDelayedCallManager()
{
    return *GetDelayedCallManagerPtr();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(kDelayedCallManagerIndex));
}

