#include "Runtime/Jobs/JobQueue.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/Format.h"

#include <cstring>
#include <new>

namespace
{
// Shared by every queue: groups (each riding on its pool node) and job records.
AtomicStack* s_GroupPool = nullptr;
AtomicStack* s_RecordPool = nullptr;

JobQueue* s_MainJobQueue = nullptr;

// The main thread sleeps on this while it waits for a group and no job is left to run.
struct JobWaitRecord
{
    Semaphore semaphore;
};
ThreadSpecificValue s_WaitRecord;

// At engine shutdown the key is made again, which forgets every thread's record; the main
// thread's own record (the only one ever made) is freed first.
void ResetWaitRecords(void*)
{
    DAVOR_DELETE(static_cast<JobWaitRecord*>(s_WaitRecord.GetValue()), kMemThread);
    s_WaitRecord.ReCreate();
}
StaticInitRegistration s_WaitRecordRegistration(nullptr, ResetWaitRecords, -1000000);

void SignalWaiter(void* waitRecord)
{
    static_cast<JobWaitRecord*>(waitRecord)->semaphore.Signal();
}

void EmptyForEachJob(void*, uint32_t)
{
}

void EnsurePools()
{
    if (__atomic_load_n(&s_GroupPool, __ATOMIC_ACQUIRE) != nullptr)
        return;
    AtomicStack* records = CreateAtomicStack();
    AtomicStack* groups = CreateAtomicStack();
    AtomicStack* expected = nullptr;
    if (__atomic_compare_exchange_n(&s_RecordPool, &expected, records, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        __atomic_store_n(&s_GroupPool, groups, __ATOMIC_RELEASE);
    else
    {
        DestroyAtomicStack(records);
        DestroyAtomicStack(groups);
        while (__atomic_load_n(&s_GroupPool, __ATOMIC_ACQUIRE) == nullptr)
            CurrentThread::Yield();
    }
}

JobInfo* TakeRecord()
{
    JobInfo* record = static_cast<JobInfo*>(s_RecordPool->Pop());
    if (record == nullptr)
        record = static_cast<JobInfo*>(DAVOR_MALLOC(kMemThread, sizeof(JobInfo)));
    return record;
}

void ReturnRecord(JobInfo* record)
{
    s_RecordPool->Push(record);
}

// Versions: a fence of version v finds its group not started at counter v - 2 and running at
// v - 1; every other counter means done.
inline uint64_t NotStarted(uint32_t version)
{
    return static_cast<uint32_t>(version - 2);
}

inline uint64_t Running(uint32_t version)
{
    return static_cast<uint32_t>(version - 1);
}

void FreeGroup(JobGroup* group)
{
    if (group->dependencies)
    {
        DAVOR_FREE(kMemTempJobAlloc, group->dependencies);
        group->dependencies = nullptr;
    }
    s_GroupPool->Push(group->node);
}

void WaitUntilCounterEven(JobGroup* group)
{
    while ((group->head.Tag() & 1) != 0)
        CurrentThread::Yield();
}

}

uint32_t JobQueue::GetJobCount(const JobGroup* group)
{
    uint32_t remaining = __atomic_load_n(&group->remaining, __ATOMIC_ACQUIRE) & ~kJobGroupQueuedBit;
    return remaining - (group->completion != nullptr ? 1 : 0);
}

JobQueue::JobQueue(uint32_t threadCount, size_t threadTempAllocatorSize, int firstProcessor, uint32_t flags, const char* namePrefix,
                   const char* threadName)
    : m_JobStack(nullptr)
    , m_GroupQueue(nullptr)
    , m_ThreadCount(threadCount)
    , m_Threads(nullptr)
    , m_WakeSemaphore(static_cast<int32_t>(threadCount))
    , m_PendingJobs(0)
    , m_ActiveWorkers(0)
    , m_QuitMode(0)
    , m_NamePrefix(namePrefix)
    , m_ThreadName(threadName)
    , m_Flag1((flags & 2) != 0)
{
    EnsurePools();
    m_JobStack = CreateAtomicStack();
    m_GroupQueue = CreateAtomicQueue(kMemThread);
    JobGroup* sentinel = CreateGroup(0, JobFence());
    m_DefaultFence = JobFence(sentinel, static_cast<uint32_t>(sentinel->head.Tag() + 2));

    if (threadCount == 0)
        return;
    m_Threads = static_cast<Thread*>(DAVOR_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * threadCount, alignof(Thread)));
    for (uint32_t i = 0; i < threadCount; ++i)
    {
        Thread* thread = new (&m_Threads[i]) Thread();
        core::string name = FormatPositional("{0}.{1} {2}", namePrefix ? namePrefix : "", threadName ? threadName : "", i);
        thread->SetName(name.c_str());
        thread->SetTempAllocatorSize(threadTempAllocatorSize);
        int processor = firstProcessor >= 0 ? (1 << (i + static_cast<uint32_t>(firstProcessor))) : -1;
        thread->Run(WorkerEntry, this, 0, processor);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(1);
    s_GroupPool->Push(m_DefaultFence.group->node);
    DestroyAtomicQueue(m_GroupQueue);
    DestroyAtomicStack(m_JobStack);
}

JobGroup* JobQueue::CreateGroup(uint32_t jobCount, JobFence dependency)
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(s_GroupPool->Pop());
    JobGroup* group;
    if (node == nullptr)
    {
        node = static_cast<AtomicQueueNode*>(DAVOR_MALLOC(kMemThread, sizeof(AtomicQueueNode)));
        group = static_cast<JobGroup*>(DAVOR_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup)));
        memset(static_cast<void*>(group), 0, sizeof(JobGroup));
        new (&group->head) AtomicList();
        node->_data[0] = group;
        node->_data[1] = nullptr;
        node->_data[2] = nullptr;
    }
    else
        group = static_cast<JobGroup*>(node->GetData(0));
    group->node = node;
    node->Link(nullptr);
    node->SetData(1, nullptr);

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        JobInfo* record = TakeRecord();
        record->function = nullptr;
        record->userData = nullptr;
        record->indexAndFlags = 0;
        record->group = group;
        if (last)
            last->Link(record);
        else
            first = record;
        last = record;
    }
    if (last)
        last->Link(nullptr);
    group->lastJob = last;
    __atomic_store_n(&group->remaining, jobCount, __ATOMIC_RELAXED);
    group->head.Store(first, group->head.Tag());
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    if (group->dependencies)
    {
        DAVOR_FREE(kMemTempJobAlloc, group->dependencies);
        group->dependencies = nullptr;
    }
    return group;
}

bool JobQueue::HasPendingDependency(const JobFence& fence) const
{
    return fence.group != nullptr && fence.group != m_DefaultFence.group;
}

void JobQueue::SignalWorkers(uint32_t jobCount)
{
    uint32_t wake = jobCount < m_ThreadCount ? jobCount : m_ThreadCount;
    if (wake > 0)
        m_WakeSemaphore.Signal(static_cast<int32_t>(wake));
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int kickMode)
{
    JobInfo* first = static_cast<JobInfo*>(group->head.Head());
    if (first == nullptr)
    {
        s_GroupPool->Push(group->node);
        return JobFence();
    }
    uint64_t counter = group->head.Tag();
    uint32_t jobCount = GetJobCount(group);
    __atomic_add_fetch(&m_PendingJobs, jobCount, __ATOMIC_SEQ_CST);
    bool shutDown = IsShutDown();
    if (kickMode == kKickNow || shutDown)
    {
        group->head.Store(nullptr, counter + 1);
        if (HasPendingDependency(group->dependency))
            ChainJobs(first, group->lastJob, group->dependency);
        else
            m_JobStack->PushAll(first, group->lastJob);
    }
    else
    {
        __atomic_or_fetch(&group->remaining, kJobGroupQueuedBit, __ATOMIC_SEQ_CST);
        m_GroupQueue->Enqueue(group->node);
    }
    JobFence fence(group, static_cast<uint32_t>(counter + 2));
    if (shutDown)
        RunOutOnCallingThread();
    else
        SignalWorkers(jobCount);
    return fence;
}

JobFence JobQueue::ScheduleJob(JobFunc* function, void* userData, JobFence dependency, int kickMode)
{
    JobGroup* group = CreateGroup(1, dependency);
    JobInfo* record = group->lastJob;
    record->function = reinterpret_cast<void*>(function);
    record->userData = userData;
    return ScheduleGroup(group, kickMode);
}

namespace
{
// Fills a for-each group. A for-each of no jobs that has a completion gets one empty job, so
// that the completion still runs once, after the dependency, and its fence completes.
JobGroup* BuildForEachGroup(JobQueue& queue, JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion,
                            JobFence dependency)
{
    uint32_t records = count == 0 && completion != nullptr ? 1 : count;
    if (count == 0)
        function = EmptyForEachJob;
    JobGroup* group = queue.CreateGroup(records, dependency);
    uint32_t index = 0;
    uint32_t flags = kJobPassIndex | (records > 1 ? kJobInMultipleGroup : 0u);
    for (JobInfo* record = static_cast<JobInfo*>(group->head.Head()); record != nullptr;
         record = record == group->lastJob ? nullptr : static_cast<JobInfo*>(record->Next()))
    {
        record->function = reinterpret_cast<void*>(function);
        record->userData = userData;
        record->indexAndFlags = (index++ & kJobIndexMask) | flags;
    }
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionData = userData;
        __atomic_add_fetch(&group->remaining, 1, __ATOMIC_RELAXED);
    }
    return group;
}
}

JobFence JobQueue::ScheduleJobForEach(JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion,
                                      JobFence dependency, int kickMode)
{
    return ScheduleGroup(BuildForEachGroup(*this, function, userData, count, completion, dependency), kickMode);
}

JobFence JobQueue::ScheduleJobMultipleDependencies(JobFunc* completion, void* completionData, const JobFence* fences, uint32_t count)
{
    if (count == 0)
    {
        // Nothing to wait for.
        if (completion)
            completion(completionData);
        return JobFence();
    }
    JobGroup* group = CreateGroup(count, JobFence());
    group->dependencies = static_cast<JobFence*>(DAVOR_MALLOC(kMemTempJobAlloc, sizeof(JobFence) * count));
    for (uint32_t i = 0; i < count; ++i)
        group->dependencies[i] = fences[i];
    JobInfo* record = static_cast<JobInfo*>(group->head.Head());
    for (uint32_t i = 0; i < count; ++i)
    {
        record->function = reinterpret_cast<void*>(EmptyForEachJob);
        record->userData = group;
        record->indexAndFlags = (i & kJobIndexMask) | kJobPassIndex | kJobInMultipleGroup | kJobDependencyFromArray;
        record = static_cast<JobInfo*>(record->Next());
    }
    if (completion)
    {
        group->completion = completion;
        group->completionData = completionData;
        __atomic_add_fetch(&group->remaining, 1, __ATOMIC_RELAXED);
    }
    __atomic_add_fetch(&m_PendingJobs, count, __ATOMIC_SEQ_CST);
    uint64_t counter = group->head.Tag();
    JobInfo* first = static_cast<JobInfo*>(group->head.Head());
    group->head.Store(nullptr, counter + 1);
    // Each record goes alone to its own fence; read the link before it is reused.
    record = first;
    for (uint32_t i = 0; i < count; ++i)
    {
        JobInfo* next = i + 1 < count ? static_cast<JobInfo*>(record->Next()) : nullptr;
        if (HasPendingDependency(fences[i]))
            ChainJobs(record, record, fences[i]);
        else
            m_JobStack->Push(record);
        record = next;
    }
    JobFence fence(group, static_cast<uint32_t>(counter + 2));
    if (IsShutDown())
        RunOutOnCallingThread();
    else
        SignalWorkers(count);
    return fence;
}

// A batched group may be started (even completed) by a thread that waits on it before the batch
// is handed over, so its job count is kept on its node as it was when the group was built.
void JobQueue::HoldForBatch(JobGroup* group, JobGroup* previousGroup)
{
    group->node->SetData(1, reinterpret_cast<void*>(static_cast<uintptr_t>(GetJobCount(group))));
    __atomic_or_fetch(&group->remaining, kJobGroupQueuedBit, __ATOMIC_RELAXED);
    if (previousGroup)
        previousGroup->node->Link(group->node);
}

JobGroup* JobQueue::CreateBatchedJob(JobFunc* function, void* userData, JobFence dependency, JobGroup* previousGroup)
{
    JobGroup* group = CreateGroup(1, dependency);
    group->lastJob->function = reinterpret_cast<void*>(function);
    group->lastJob->userData = userData;
    HoldForBatch(group, previousGroup);
    return group;
}

JobGroup* JobQueue::CreateBatchedJobForEach(JobForEachFunc* function, void* userData, uint32_t count, JobFunc* completion,
                                            JobFence dependency, JobGroup* previousGroup)
{
    if (count == 0 && completion == nullptr)
        return nullptr;
    JobGroup* group = BuildForEachGroup(*this, function, userData, count, completion, dependency);
    HoldForBatch(group, previousGroup);
    return group;
}

void JobQueue::ScheduleGroups(JobGroup* firstGroup, JobGroup* lastGroup)
{
    if (firstGroup == nullptr)
        return;
    uint32_t jobCount = 0;
    AtomicQueueNode* lastNode = firstGroup->node;
    for (AtomicQueueNode* node = firstGroup->node; node != nullptr; node = static_cast<AtomicQueueNode*>(node->Next()))
    {
        lastNode = node;
        jobCount += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->GetData(1)));
        if (lastGroup != nullptr && node == lastGroup->node)
            break;
    }
    __atomic_add_fetch(&m_PendingJobs, jobCount, __ATOMIC_SEQ_CST);
    m_GroupQueue->EnqueueAll(firstGroup->node, lastNode);
    if (IsShutDown())
        RunOutOnCallingThread();
    else
        SignalWorkers(jobCount);
}

void JobQueue::ChainJobs(JobInfo* first, JobInfo* last, JobFence fence)
{
    for (;;)
    {
        JobGroup* dependency = fence.group;
        if (!HasPendingDependency(fence))
            break;
        uint64_t counter = 0;
        JobInfo* dependencyFirst = static_cast<JobInfo*>(dependency->head.Load(counter));
        if (counter == Running(fence.version))
        {
            if (!dependency->head.Add(first, last, counter))
                break; // completed meanwhile
            return;
        }
        if (counter != NotStarted(fence.version) || dependencyFirst == nullptr)
            break; // done (a group without records never starts and counts as done)
        if (dependency->head.Claim(dependencyFirst, counter) == nullptr)
        {
            // Someone else has just started it.
            if (!dependency->head.Add(first, last, Running(fence.version)))
                break;
            return;
        }
        // We hold its records now; it cannot complete before they have run.
        dependency->head.Add(first, last, Running(fence.version));
        first = dependencyFirst;
        last = dependency->lastJob;
        fence = dependency->dependency;
    }
    m_JobStack->PushAll(first, last);
}

int JobQueue::StartGroup(JobGroup* group, JobInfo* first, uint64_t counter, uint32_t decrement)
{
    if (first != nullptr && group->head.Claim(first, counter) == first)
    {
        if (!HasPendingDependency(group->dependency))
        {
            int result = 1;
            if (first != group->lastJob)
            {
                m_JobStack->PushAll(first->Next(), group->lastJob);
                result = -1;
            }
            ExecuteJob(first, counter + 2, decrement);
            return result;
        }
        ChainJobs(first, group->lastJob, group->dependency);
    }
    if (decrement & kJobGroupQueuedBit)
        ReleaseQueuedBit(group);
    return 0;
}

void JobQueue::ReleaseQueuedBit(JobGroup* group)
{
    if (__atomic_add_fetch(&group->remaining, kJobGroupQueuedBit, __ATOMIC_SEQ_CST) == 0)
    {
        WaitUntilCounterEven(group);
        FreeGroup(group);
    }
}

int JobQueue::ExecuteJob(JobInfo* record, uint64_t newCounter, uint32_t decrement)
{
    __atomic_sub_fetch(&m_PendingJobs, 1, __ATOMIC_SEQ_CST);
    JobGroup* group = record->group;
    uint32_t flags = record->indexAndFlags;
    uint32_t index = flags & kJobIndexMask;
    const JobFence& dependency = (flags & kJobDependencyFromArray) ? group->dependencies[index] : group->dependency;
    if (HasPendingDependency(dependency))
        ResolveDependency(dependency);

    if (flags & kJobPassIndex)
        reinterpret_cast<JobForEachFunc*>(record->function)(record->userData, index);
    else
        reinterpret_cast<JobFunc*>(record->function)(record->userData);

    // Read before our decrement: once it is made another thread may complete and reuse the group.
    JobFunc* completion = group->completion;
    uint32_t remaining = __atomic_sub_fetch(&group->remaining, decrement, __ATOMIC_SEQ_CST);
    if (completion != nullptr && (remaining & ~kJobGroupQueuedBit) == 1)
    {
        completion(group->completionData);
        remaining = __atomic_sub_fetch(&group->remaining, 1, __ATOMIC_SEQ_CST);
    }
    else if ((remaining & ~kJobGroupQueuedBit) != 0)
    {
        ReturnRecord(record);
        return 0;
    }
    CompleteGroup(group, newCounter, remaining);
    ReturnRecord(record);
    return 1;
}

void JobQueue::CompleteGroup(JobGroup* group, uint64_t newCounter, uint32_t remaining)
{
    JobInfo* list = static_cast<JobInfo*>(group->head.Exchange(newCounter));
    JobInfo* runFirst = nullptr;
    JobInfo* runLast = nullptr;
    uint32_t runCount = 0;
    JobInfo* waiters = nullptr;
    while (list != nullptr)
    {
        JobInfo* next = static_cast<JobInfo*>(list->Next());
        if (list->function == reinterpret_cast<void*>(SignalWaiter))
        {
            list->Link(waiters);
            waiters = list;
        }
        else
        {
            if (runLast)
                runLast->Link(list);
            else
                runFirst = list;
            runLast = list;
            ++runCount;
        }
        list = next;
    }
    if (runFirst != nullptr)
    {
        runLast->Link(nullptr);
        m_JobStack->PushAll(runFirst, runLast);
        SignalWorkers(runCount);
    }
    while (waiters != nullptr)
    {
        JobInfo* next = static_cast<JobInfo*>(waiters->Next());
        void* waitRecord = waiters->userData;
        ReturnRecord(waiters);
        SignalWaiter(waitRecord);
        waiters = next;
    }
    if (remaining == 0)
        FreeGroup(group);
}

void JobQueue::ResolveDependency(const JobFence& fence)
{
    JobGroup* group = fence.group;
    uint64_t counter = 0;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(counter));
    if (counter == NotStarted(fence.version) && first != nullptr)
    {
        DebugStringToFile("JobQueue::ResolveDependency should no longer be used. (-2)", "", 361, kLogModeError);
        if (StartGroup(group, first, counter, 1) > 0)
            return;
    }
    while (group->head.Tag() == Running(fence.version))
    {
        DebugStringToFile("JobQueue::ResolveDependency should no longer be used. (-1)", "", 373, kLogModeError);
        JobInfo* record = static_cast<JobInfo*>(m_JobStack->Pop());
        if (record == nullptr)
        {
            CurrentThread::Yield();
            continue;
        }
        JobGroup* recordGroup = record->group;
        if (ExecuteJob(record, recordGroup->head.Tag() + 1, 1) > 0 && recordGroup == group)
            return;
    }
}

bool JobQueue::ExecuteJobFromStack()
{
    JobInfo* record = static_cast<JobInfo*>(m_JobStack->Pop());
    if (record == nullptr)
        return false;
    ExecuteJob(record, record->group->head.Tag() + 1, 1);
    return true;
}

bool JobQueue::StartGroupFromQueue()
{
    AtomicQueueNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
    group->node = node;
    uint64_t counter = 0;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(counter));
    if (first != nullptr && (counter & 1) == 0)
        StartGroup(group, first, counter, kJobGroupQueuedBit | 1);
    else
        ReleaseQueuedBit(group);
    return true;
}

bool JobQueue::ExecuteOneJob()
{
    return ExecuteJobFromStack() || StartGroupFromQueue();
}

bool JobQueue::IsGroupDone(JobGroup* group, uint32_t version) const
{
    if (group == nullptr)
        return true;
    uint64_t counter = group->head.Tag();
    return counter != NotStarted(version) && counter != Running(version);
}

bool JobQueue::RegisterWaiter(JobGroup* group, uint32_t version, void* waitRecord)
{
    JobInfo* record = TakeRecord();
    record->function = reinterpret_cast<void*>(SignalWaiter);
    record->userData = waitRecord;
    record->indexAndFlags = 0;
    record->group = nullptr;
    if (group->head.Add(record, record, Running(version)))
        return true;
    ReturnRecord(record);
    return false;
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint32_t version)
{
    if (group == nullptr)
        return;
    uint64_t counter = 0;
    JobInfo* first = static_cast<JobInfo*>(group->head.Load(counter));
    if (counter == NotStarted(version))
    {
        if (first == nullptr)
            return; // a group without records never starts
        if (StartGroup(group, first, counter, 1) > 0)
            return;
    }
    while (group->head.Tag() == Running(version))
    {
        JobInfo* record = static_cast<JobInfo*>(m_JobStack->Pop());
        if (record != nullptr)
        {
            JobGroup* recordGroup = record->group;
            if (ExecuteJob(record, recordGroup->head.Tag() + 1, 1) > 0 && recordGroup == group)
                return;
            continue;
        }
        if (CurrentThreadIsMainThread())
        {
            JobWaitRecord* waitRecord = static_cast<JobWaitRecord*>(s_WaitRecord.GetValue());
            if (waitRecord == nullptr)
            {
                waitRecord = DAVOR_NEW(JobWaitRecord, kMemThread)();
                s_WaitRecord.SetValue(waitRecord);
            }
            if (RegisterWaiter(group, version, waitRecord))
                waitRecord->semaphore.Wait();
        }
        else
            CurrentThread::Yield();
    }
}

void* JobQueue::WorkerEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    const int idleLoops = BootConfig::Parameter<int32_t>("max-num-loops-no-job-before-going-idle", 10).Get();
    __atomic_add_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
    int idle = 0;
    for (;;)
    {
        int quitMode = __atomic_load_n(&m_QuitMode, __ATOMIC_ACQUIRE);
        if (quitMode == 1)
            break;
        if (ExecuteJobFromStack() || StartGroupFromQueue())
        {
            idle = 0;
            continue;
        }
        if (quitMode == 2)
            break;
        if (idle != idleLoops && __atomic_load_n(&m_PendingJobs, __ATOMIC_SEQ_CST) >= __atomic_load_n(&m_ActiveWorkers, __ATOMIC_SEQ_CST))
        {
            Thread::Sleep(0);
            ++idle;
            continue;
        }
        __atomic_sub_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
        m_WakeSemaphore.Wait();
        __atomic_add_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
        idle = 0;
    }
    __atomic_sub_fetch(&m_ActiveWorkers, 1, __ATOMIC_SEQ_CST);
}

void JobQueue::SetThreadPriority(int priority)
{
    for (uint32_t i = 0; i < m_ThreadCount && m_Threads != nullptr; ++i)
        m_Threads[i].SetPriority(priority);
}

void JobQueue::RunOutOnCallingThread()
{
    while (ExecuteOneJob())
    {
    }
}

void JobQueue::Shutdown(int quitMode)
{
    int expected = 0;
    if (quitMode == 0 || !__atomic_compare_exchange_n(&m_QuitMode, &expected, quitMode, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        return;
    m_WakeSemaphore.Signal(static_cast<int32_t>(m_ThreadCount));
    for (uint32_t i = 0; i < m_ThreadCount && m_Threads != nullptr; ++i)
        m_Threads[i].WaitForExit(true);
    for (uint32_t i = 0; i < m_ThreadCount && m_Threads != nullptr; ++i)
        m_Threads[i].~Thread();
    if (m_Threads)
        DAVOR_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;
    // Jobs the workers left behind still run, so that nobody waits forever on their fences.
    RunOutOnCallingThread();
}

uint32_t MainJobQueueThreadCount(int requested, int processorCount)
{
    int count = requested == -1 ? processorCount - 1 : requested;
    if (count < 0)
        count = 0;
    if (count > 128)
        count = 128;
    return count == 0 ? 1u : static_cast<uint32_t>(count);
}

void CreateMainJobQueue(const char* namePrefix, const char* threadName, int threadCount)
{
    EnsurePools();
    uint32_t count = MainJobQueueThreadCount(threadCount, GetProcessorCount());
    JobQueue* queue = DAVOR_NEW(JobQueue, kMemThread)(count, 262144, -1, 3, namePrefix, threadName);
    __atomic_store_n(&s_MainJobQueue, queue, __ATOMIC_RELEASE);
}

void DestroyMainJobQueue()
{
    JobQueue* queue = __atomic_exchange_n(&s_MainJobQueue, nullptr, __ATOMIC_ACQ_REL);
    DAVOR_DELETE(queue, kMemThread);
    if (s_GroupPool == nullptr)
        return;
    while (AtomicQueueNode* node = static_cast<AtomicQueueNode*>(s_GroupPool->Pop()))
    {
        JobGroup* group = static_cast<JobGroup*>(node->GetData(0));
        if (group->dependencies)
            DAVOR_FREE(kMemTempJobAlloc, group->dependencies);
        DAVOR_FREE(kMemThread, group);
        DAVOR_FREE(kMemThread, node);
    }
    while (AtomicNode* record = s_RecordPool->Pop())
        DAVOR_FREE(kMemThread, record);
    DestroyAtomicStack(s_GroupPool);
    DestroyAtomicStack(s_RecordPool);
    s_GroupPool = nullptr;
    s_RecordPool = nullptr;
}

JobQueue* GetJobQueue()
{
    return __atomic_load_n(&s_MainJobQueue, __ATOMIC_ACQUIRE);
}

bool JobQueueExists()
{
    return GetJobQueue() != nullptr;
}

bool ExecuteOneJobQueueJob()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && queue->ExecuteOneJob();
}
