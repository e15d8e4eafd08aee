// An asynchronous load or unload run by the preload manager: the heavy part on the preload
// thread (Perform), then main-thread integration in time slices and one final main-thread step.
// State 0 queued or performing, 1 performed, 2 done.
#pragma once

#include <cstdint>

#include "Runtime/Misc/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueuedOrPerforming = 0,
        kPerformed = 1,
        kDone = 2,
    };

    explicit PreloadManagerOperation(MemLabelId label);
    ~PreloadManagerOperation() override;

    bool IsDone() override { return GetState() == kDone; }
    float GetProgress() override;
    int GetPriority() override { return __atomic_load_n(&m_Priority, __ATOMIC_ACQUIRE); }
    void SetPriority(int priority) override { __atomic_store_n(&m_Priority, priority, __ATOMIC_RELEASE); }

    // Milliseconds of each stage, reported once when the operation completes.
    virtual void ReportLoadTimes(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs);
    // Preload thread.
    virtual void Perform() = 0;
    // Main thread; true when nothing is left to integrate.
    virtual bool IntegrateTimeSliced(int budgetMs);
    // Main thread, once: makes the result visible.
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the preload thread waiting until this operation's main-thread step ran.
    virtual bool AllowsOverlap() { return true; }
    virtual const char* GetDebugName() { return ""; }

    int32_t GetState() const { return __atomic_load_n(&m_State, __ATOMIC_ACQUIRE); }
    // Publishes a state after a full barrier so that everything written before is seen with it.
    void PublishState(int32_t state)
    {
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
        __atomic_store_n(&m_State, state, __ATOMIC_RELEASE);
    }
    void SetProgress(float progress);
    // Where a load running on the preload thread stores its progress (atomically).
    float* GetProgressStorage() { return &m_Progress; }

    uint64_t m_StartTime;
    uint64_t m_TimeSlicedIntegrationTime;
    uint64_t m_PerformTime;

private:
    int32_t m_State;
    int32_t m_Priority;
    float m_Progress;
};
