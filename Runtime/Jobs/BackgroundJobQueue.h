// The queue for long-running work: 16 low-priority workers, plus callbacks that any thread can
// queue to be run on the main thread once a frame.
#pragma once

#include "Runtime/Jobs/JobQueue.h"

class BackgroundJobQueue
{
public:
    BackgroundJobQueue();
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    JobFence ScheduleJob(JobFunc* function, void* userData, JobFence dependency = JobFence(), int kickMode = 0);
    bool IsFenceDone(const JobFence& fence) const;
    // Callable from any thread; the callback runs in ExecuteMainThreadJobs.
    void ScheduleMainThreadJob(JobFunc* function, void* userData);
    // Runs every queued callback in order, each once.
    void ExecuteMainThreadJobs();

    JobQueue& GetQueue() { return *m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_NodePool;
};

BackgroundJobQueue* GetBackgroundJobQueue();
void CreateBackgroundJobQueue();
void DestroyBackgroundJobQueue();
