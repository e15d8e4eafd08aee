// The job queue: jobs (a function and its user data) grouped into job groups and run on a
// fixed set of worker threads. Everything is lock-free; a group may wait for another group's
// fence, and a thread that waits for a group runs queued jobs meanwhile. Two process-wide
// queues exist: the main queue and the background queue for long-running work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicContainers.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

// One job; the same record serves as a waiter record (group null).
struct JobInfo : AtomicNode
{
    void* function;
    void* userData;
    uint32_t indexAndFlags;
    JobGroup* group;
};

enum JobInfoFlags : uint32_t
{
    kJobIndexMask = (1u << 29) - 1,
    kJobPassIndex = 1u << 29,           // the function takes (userData, index)
    kJobInMultipleGroup = 1u << 30,     // the group has several jobs
    kJobDependencyFromArray = 1u << 31, // the dependency is the group's dependencies[index]
};

inline constexpr uint32_t kJobGroupQueuedBit = 0x80000000u;

struct alignas(16) JobGroup
{
    // Until started: the first job record; once started: the continuations released at
    // completion. The tag is the version counter.
    AtomicList head;
    uint32_t remaining; // jobs to finish (+1 with a completion); bit 31: queued
    JobInfo* lastJob;
    JobFunc* completion;
    void* completionData;
    AtomicQueueNode* node; // carries the group through the pool, a group queue and a batch
    JobFence* dependencies;
    JobFence dependency;
};

class JobQueue
{
public:
    enum KickMode
    {
        kQueueForWorker = 0,
        kKickNow = 1, // start the group on the scheduling thread at once
    };

    JobQueue(uint32_t threadCount, size_t threadTempAllocatorSize, int firstProcessor, uint32_t flags, const char* namePrefix,
             const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // A group of `jobCount` fresh records; the caller fills in their functions and user data.
    JobGroup* CreateGroup(uint32_t jobCount, JobFence dependency);
    JobFence ScheduleGroup(JobGroup* group, int kickMode);
    JobFence ScheduleJob(JobFunc* function, void* userData, JobFence dependency, int kickMode);
    JobFence ScheduleJobForEach(JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion, JobFence dependency,
                                int kickMode);
    // A group that completes when every fence has completed; then `completion` runs.
    JobFence ScheduleJobMultipleDependencies(JobFunc* completion, void* completionData, const JobFence* fences, uint32_t count);

    // Groups held back for a batch: invisible to workers until ScheduleGroups. Null when there
    // is nothing to run (an empty for-each without completion).
    JobGroup* CreateBatchedJob(JobFunc* function, void* userData, JobFence dependency, JobGroup* previousGroup);
    JobGroup* CreateBatchedJobForEach(JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion,
                                      JobFence dependency, JobGroup* previousGroup);
    void ScheduleGroups(JobGroup* firstGroup, JobGroup* lastGroup);

    void WaitForJobGroup(JobGroup* group, uint32_t version);
    bool IsGroupDone(JobGroup* group, uint32_t version) const;
    // Runs one job, else starts one queued group; false when there was neither.
    bool ExecuteOneJob();

    void SetThreadPriority(int priority);
    // 1: workers stop after their current job; 2: once they find no job. Jobs still queued
    // afterwards run on the calling thread, so that every fence handed out completes.
    void Shutdown(int quitMode);
    bool IsShutDown() const { return __atomic_load_n(&m_QuitMode, __ATOMIC_ACQUIRE) != 0; }

    uint32_t GetThreadCount() const { return m_ThreadCount; }
    const JobFence& GetDefaultFence() const { return m_DefaultFence; }
    uint32_t GetPendingJobs() const { return __atomic_load_n(&m_PendingJobs, __ATOMIC_ACQUIRE); }
    // The job count of a built group (without its completion).
    static uint32_t GetJobCount(const JobGroup* group);

private:
    static void* WorkerEntry(void* queue);
    void WorkerLoop();
    bool ExecuteJobFromStack();
    bool StartGroupFromQueue();
    bool HasPendingDependency(const JobFence& fence) const;
    int StartGroup(JobGroup* group, JobInfo* first, uint64_t counter, uint32_t decrement);
    int ExecuteJob(JobInfo* record, uint64_t newCounter, uint32_t decrement);
    void CompleteGroup(JobGroup* group, uint64_t newCounter, uint32_t remaining);
    void ChainJobs(JobInfo* first, JobInfo* last, JobFence fence);
    void ResolveDependency(const JobFence& fence);
    bool RegisterWaiter(JobGroup* group, uint32_t version, void* waitRecord);
    void ReleaseQueuedBit(JobGroup* group);
    void RunOutOnCallingThread();
    void HoldForBatch(JobGroup* group, JobGroup* previousGroup);
    void SignalWorkers(uint32_t jobCount);

    AtomicStack* m_JobStack;
    AtomicQueue* m_GroupQueue;
    JobFence m_DefaultFence;
    uint32_t m_ThreadCount;
    Thread* m_Threads;
    CappedSemaphore m_WakeSemaphore;
    uint32_t m_PendingJobs;
    uint32_t m_ActiveWorkers;
    int m_QuitMode;
    const char* m_NamePrefix;
    const char* m_ThreadName;
    bool m_Flag1;
};

// The main-queue worker count for a requested count (-1: processors - 1): 1 to 128.
uint32_t MainJobQueueThreadCount(int requested, int processorCount);

void CreateMainJobQueue(const char* namePrefix, const char* threadName, int threadCount);
void DestroyMainJobQueue();
JobQueue* GetJobQueue();
bool JobQueueExists();
bool ExecuteOneJobQueueJob();

// Starts the main queue, the background queue and the global batch dispatcher.
void JobSystemInitialize();
void JobSystemStopWorkers();
void JobSystemCleanup();
