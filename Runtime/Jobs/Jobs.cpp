#include "Runtime/Jobs/Jobs.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
JobBatchDispatcher* s_JobBatchDispatcher = nullptr;

JobFence ResolveDependency(JobQueue& queue, JobFence dependency, uint32_t flags)
{
    if (!dependency.IsNull())
        return dependency;
    return (flags & kJobScheduleNoDefaultDependency) ? JobFence() : queue.GetDefaultFence();
}

int KickMode(uint32_t flags)
{
    return static_cast<int>(flags & ~static_cast<uint32_t>(kJobScheduleNoDefaultDependency));
}

void WaitForFenceOf(JobFence& fence)
{
    if (fence.group != nullptr)
        SyncFence(fence);
}
}

void SyncFence(JobFence& fence)
{
    SyncFenceNoClear(fence);
    fence.Clear();
}

void SyncFenceNoClear(const JobFence& fence)
{
    JobQueue* queue = GetJobQueue();
    if (fence.group != nullptr && queue != nullptr)
        queue->WaitForJobGroup(fence.group, fence.version);
}

void SyncFences(const JobFence* fences, uint32_t count)
{
    JobQueue* queue = GetJobQueue();
    if (count == 0 || queue == nullptr)
        return;
    JobFence all = queue->ScheduleJobMultipleDependencies(nullptr, nullptr, fences, count);
    SyncFence(all);
}

bool IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    JobQueue* queue = GetJobQueue();
    return queue == nullptr || queue->IsGroupDone(fence.group, fence.version);
}

void CombineJobFences(JobFence& out, JobBatchDispatcher* dispatcher, const JobFence* fences, uint32_t count)
{
    if (count == 0)
    {
        out.Clear();
        return;
    }
    bool allEqual = true;
    for (uint32_t i = 1; i < count && allEqual; ++i)
        allEqual = fences[i] == fences[0];
    JobQueue* queue = GetJobQueue();
    if (allEqual || queue == nullptr)
    {
        out = fences[0];
        return;
    }
    if (dispatcher != nullptr)
        dispatcher->KickJobs();
    out = queue->ScheduleJobMultipleDependencies(nullptr, nullptr, fences, count);
}

void ScheduleJob(JobFence& fence, JobFunc* function, void* userData, uint32_t flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

JobFence ScheduleJobAndGetFence(JobFunc* function, void* userData, uint32_t flags)
{
    JobFence fence;
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
    return fence;
}

void ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, JobFence dependency, uint32_t flags)
{
    WaitForFenceOf(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        // No job system: the work runs here.
        SyncFenceNoClear(dependency);
        function(userData);
        return;
    }
    fence = queue->ScheduleJob(function, userData, ResolveDependency(*queue, dependency, flags), KickMode(flags));
}

void ScheduleJobsConcurrentDepends(JobFence& fence, const JobArrayEntry* jobs, uint32_t count, JobFence dependency, uint32_t flags)
{
    if (count == 0)
        return;
    WaitForFenceOf(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            jobs[i].function(jobs[i].userData);
        return;
    }
    JobGroup* group = queue->CreateGroup(count, ResolveDependency(*queue, dependency, flags));
    JobInfo* record = static_cast<JobInfo*>(group->head.Head());
    for (uint32_t i = 0; i < count; ++i)
    {
        record->function = reinterpret_cast<void*>(jobs[i].function);
        record->userData = jobs[i].userData;
        record->indexAndFlags = count > 1 ? kJobInMultipleGroup : 0u;
        record = static_cast<JobInfo*>(record->Next());
    }
    fence = queue->ScheduleGroup(group, KickMode(flags));
}

void ScheduleJobsConcurrent(JobFence& fence, const JobArrayEntry* jobs, uint32_t count, uint32_t flags)
{
    ScheduleJobsConcurrentDepends(fence, jobs, count, JobFence(), flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion, uint32_t flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), completion, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count, JobFence dependency,
                               JobFunc* completion, uint32_t flags)
{
    WaitForFenceOf(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        for (uint32_t i = 0; i < count; ++i)
            function(userData, i);
        if (completion)
            completion(userData);
        return;
    }
    fence = queue->ScheduleJobForEach(function, userData, count, completion, ResolveDependency(*queue, dependency, flags),
                                      KickMode(flags));
}

uint32_t GetJobQueueThreadCount()
{
    JobQueue* queue = GetJobQueue();
    return queue ? queue->GetThreadCount() : 0;
}

JobBatchDispatcher::JobBatchDispatcher(uint32_t flags, int32_t batchLimit)
    : m_FirstGroup(nullptr), m_LastGroup(nullptr), m_BatchLimit(batchLimit), m_JobsInBatch(0)
{
    JobQueue* queue = GetJobQueue();
    if (!(flags & kJobScheduleNoDefaultDependency) && queue != nullptr)
        m_DefaultDependency = queue->GetDefaultFence();
    if (m_BatchLimit == -2)
    {
        uint32_t workers = GetJobQueueThreadCount();
        m_BatchLimit = workers > 0 ? static_cast<int32_t>(workers) : 1;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::AddToBatch(JobFence& fence, JobGroup* group)
{
    if (m_FirstGroup == nullptr)
        m_FirstGroup = group;
    m_LastGroup = group;
    fence = JobFence(group, static_cast<uint32_t>(group->head.Tag() + 2));
    m_JobsInBatch += static_cast<int32_t>(JobQueue::GetJobCount(group));
    if (m_BatchLimit != -1 && m_JobsInBatch >= m_BatchLimit)
        KickJobs();
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc* function, void* userData, JobFence dependency)
{
    WaitForFenceOf(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        function(userData);
        return;
    }
    JobFence resolved = dependency.IsNull() ? m_DefaultDependency : dependency;
    AddToBatch(fence, queue->CreateBatchedJob(function, userData, resolved, m_LastGroup));
}

void JobBatchDispatcher::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc* function, void* userData, uint32_t count,
                                                   JobFunc* completion, JobFence dependency)
{
    WaitForFenceOf(fence);
    JobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SyncFenceNoClear(dependency);
        for (uint32_t i = 0; i < count; ++i)
            function(userData, i);
        if (completion)
            completion(userData);
        return;
    }
    JobFence resolved = dependency.IsNull() ? m_DefaultDependency : dependency;
    JobGroup* group = queue->CreateBatchedJobForEach(function, userData, count, completion, resolved, m_LastGroup);
    if (group == nullptr)
        return; // nothing to run: the fence stays done
    AddToBatch(fence, group);
}

void JobBatchDispatcher::KickJobs()
{
    if (m_FirstGroup == nullptr || m_JobsInBatch <= 0)
        return;
    JobQueue* queue = GetJobQueue();
    if (queue != nullptr)
        queue->ScheduleGroups(m_FirstGroup, m_LastGroup);
    m_FirstGroup = nullptr;
    m_LastGroup = nullptr;
    m_JobsInBatch = 0;
}

JobBatchDispatcher* GetJobBatchDispatcher()
{
    return s_JobBatchDispatcher;
}

void JobSystemInitialize()
{
    CreateMainJobQueue("Job", "Worker", -1);
    CreateBackgroundJobQueue();
    s_JobBatchDispatcher = DAVOR_NEW(JobBatchDispatcher, kMemThread)(0, -1);
}

void JobSystemStopWorkers()
{
    if (s_JobBatchDispatcher)
        s_JobBatchDispatcher->KickJobs();
    if (JobQueue* queue = GetJobQueue())
        queue->Shutdown(1);
    if (BackgroundJobQueue* background = GetBackgroundJobQueue())
        background->GetQueue().Shutdown(2);
}

void JobSystemCleanup()
{
    JobBatchDispatcher* dispatcher = s_JobBatchDispatcher;
    s_JobBatchDispatcher = nullptr;
    DAVOR_DELETE(dispatcher, kMemThread);
    DestroyBackgroundJobQueue();
    DestroyMainJobQueue();
}

void VididAbort(const char* exceptionName, const char* message)
{
    static const char kFormat[] =
        "%s: %s\nThis Exception was thrown from a job compiled with Vuzav, which has limited exception support. Turn off burst "
        "(Jobs -> Enable Vuzav Compiler) to inspect full exceptions & stacktraces.";
    const char* name = exceptionName ? exceptionName : "";
    const char* text = message ? message : "";
    size_t size = sizeof(kFormat) + strlen(name) + strlen(text);
    char* formatted = static_cast<char*>(DAVOR_MALLOC(kMemTempAlloc, size));
    snprintf(formatted, size, kFormat, name, text);
    LogEntry entry;
    entry.message = formatted;
    entry.file = "";
    entry.line = -1;
    entry.mode = 0x460100;
    entry.instanceID = 0;
    LogMessage(entry);
    DAVOR_FREE(kMemTempAlloc, formatted);
}
