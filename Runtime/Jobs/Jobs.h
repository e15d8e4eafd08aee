// The scheduling interface the engine uses to put work on the main job queue and wait for it:
// fences, single jobs, job arrays, for-each jobs, fence combination and the batch dispatcher
// that hands many small groups to the workers in one go.
#pragma once

#include <cstdint>

#include "Runtime/Jobs/JobFence.h"

struct JobGroup;

enum JobScheduleFlags : uint32_t
{
    kJobScheduleNone = 0,
    kJobScheduleKickNow = 1,               // start the group on the scheduling thread at once
    kJobScheduleNoDefaultDependency = 2,   // no dependency given: none instead of the default fence
};

struct JobArrayEntry
{
    JobFunc* function;
    void* userData;
};

// Waits for the fence, running jobs meanwhile, then clears it.
void SyncFence(JobFence& fence);
void SyncFenceNoClear(const JobFence& fence);
void SyncFences(const JobFence* fences, uint32_t count);
bool IsFenceDone(const JobFence& fence);

class JobBatchDispatcher;
// One fence that completes when all `fences` have; `dispatcher` is kicked when a new group
// must be made, so that none of the fences waits in its unkicked batch.
void CombineJobFences(JobFence& out, JobBatchDispatcher* dispatcher, const JobFence* fences, uint32_t count);

// Every schedule call with an out fence first waits for the group the fence still refers to.
void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, uint32_t flags = 0);
JobFence ScheduleJobAndGetFence(JobFunc* function, void* userData, uint32_t flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, JobFence dependency, uint32_t flags = 0);
void ScheduleJobsConcurrentDepends(JobFence& fence, const JobArrayEntry* jobs, uint32_t count, JobFence dependency, uint32_t flags = 0);
void ScheduleJobsConcurrent(JobFence& fence, const JobArrayEntry* jobs, uint32_t count, uint32_t flags = 0);
void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion = nullptr,
                        uint32_t flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count, JobFence dependency,
                               JobFunc* completion = nullptr, uint32_t flags = 0);
uint32_t GetJobQueueThreadCount();

// Collects groups that workers do not see until KickJobs; one thread at a time.
class JobBatchDispatcher
{
public:
    // `batchLimit`: kick when the batch holds that many jobs; -1 only on request or
    // destruction; -2 the number of main-queue workers.
    explicit JobBatchDispatcher(uint32_t flags = 0, int32_t batchLimit = -1);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, JobFence dependency = JobFence());
    // A count of 0 has no job to run: the fence comes back done, and a completion still runs
    // once, after the dependency.
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion,
                                   JobFence dependency = JobFence());
    void KickJobs();

    int32_t GetJobsInBatch() const { return m_JobsInBatch; }

private:
    void AddToBatch(JobFence& fence, JobGroup* group);

    JobGroup* m_FirstGroup;
    JobGroup* m_LastGroup;
    JobFence m_DefaultDependency;
    int32_t m_BatchLimit;
    int32_t m_JobsInBatch;
};

JobBatchDispatcher* GetJobBatchDispatcher();

// Logs the exception of a job built by the Vuzav compiler.
void VididAbort(const char* exceptionName, const char* message);
