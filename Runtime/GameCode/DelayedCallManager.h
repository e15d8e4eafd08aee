// DelayedCallManager: the global queue of calls that run later on behalf of an engine object
// (delayed and repeating invokes, coroutine resumptions, start-up calls, delayed destruction).
// Each call is due at a time on one of the time manager's clocks and runs only in the update
// passes whose mask shares a bit with its mode flags. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/STLAllocator.h"

class DelayedCallManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    using Callback = bool (*)(Object* object, void* userData);
    using CleanupCallback = void (*)(void* userData);
    using MatchFunction = bool (*)(void* userData, void* matchData);

    enum ModeFlags : int32_t
    {
        kRunFixedFrameRate = 1,   // delay measured on the fixed clock
        kRunDynamicFrameRate = 2, // delay measured on the frame clock
        kRunStartupFrame = 4,
        kWaitForNextFrame = 8,    // never before the next frame
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
        kRunOnClearAll = 64,      // the call runs when the queue is cleared
    };

    DelayedCallManager(MemLabelId label, CreationMode mode);
    ~DelayedCallManager() override;

    void CleanupBeforeDelete() override;

    void CallDelayed(Callback callback, InstanceID object, void* userData, CleanupCallback cleanup, int32_t modeFlags, float delay,
                     float repeatInterval);
    void CancelCallDelayed(InstanceID object, Callback callback, MatchFunction match, void* matchData);
    void CancelCallDelayedPair(InstanceID object, Callback callbackA, Callback callbackB);
    bool HasDelayedCall(InstanceID object, Callback callback, MatchFunction match, void* matchData) const;
    void ClearAll();
    virtual void Update(int32_t mask);

    size_t GetQueuedCount() const { return m_Queue.size(); }

private:
    struct Entry
    {
        int32_t earliestFrame;
        float repeatInterval;
        bool repeating;
        void* userData;
        Callback callback;
        CleanupCallback cleanup;
        InstanceID object;
        int32_t modeFlags;
        int32_t timeStamp;
    };
    using Queue = std::multimap<double, Entry, std::less<double>, stl_allocator<std::pair<const double, Entry>, kMemBaseObjectId>>;

    template <typename Predicate>
    void CancelWhere(Predicate predicate);
    Queue::iterator Erase(Queue::iterator it);

    Queue m_Queue;
    Queue::iterator m_Next;
    int32_t m_UpdateCounter;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

