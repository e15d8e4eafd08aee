#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/Tests/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <sys/resource.h>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
class JobQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentThreadAsMainThread();
        CreateMainJobQueue("Job", "Worker", 4);
        m_Queue = GetJobQueue();
    }
    void TearDown() override { DestroyMainJobQueue(); }
    JobQueue* m_Queue = nullptr;
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// Long enough that whoever waits for it finds nothing else to run.
void SlowIncrement(void* counter)
{
    Thread::Sleep(0.01);
    Increment(counter);
}

struct ForEachData
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> completions{0};
    std::atomic<int> doneAtCompletion{-1};
    explicit ForEachData(size_t count) : hits(count) {}
};

void CountIndex(void* user, uint32_t index)
{
    static_cast<ForEachData*>(user)->hits[index].fetch_add(1);
}

void CountCompletion(void* user)
{
    ForEachData* data = static_cast<ForEachData*>(user);
    int done = 0;
    for (std::atomic<int>& hit : data->hits)
        done += hit.load();
    data->doneAtCompletion = done;
    data->completions.fetch_add(1);
}

// Platform thread name -> nice value of every thread of the process.
std::map<std::string, int> PlatformThreadNiceValues()
{
    std::map<std::string, int> values;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return values;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(base + "/comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream statFile(base + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        // Fields after the name: state is field 3, nice is field 19.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i)
        {
        }
        values[name] = std::atoi(field.c_str());
    }
    closedir(dir);
    return values;
}

void RecordTempAllocatorSize(void* user)
{
    auto* perThread = dynamic_cast<TLSAllocator<StackAllocator>*>(MemoryManagerInstance().GetAllocator(kMemTempAlloc));
    StackAllocator* own = perThread ? perThread->GetCurrentAllocator() : nullptr;
    *static_cast<size_t*>(user) = own ? own->GetBlockSize() : 0;
}

std::set<std::string> PlatformThreadNames()
{
    std::set<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    closedir(dir);
    return names;
}

// Workers name themselves once they run; give them the chance to start.
std::set<std::string> PlatformThreadNamesOnceThere(std::initializer_list<const char*> expected)
{
    std::set<std::string> names;
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        names = PlatformThreadNames();
        bool all = true;
        for (const char* name : expected)
            all = all && names.count(name) != 0;
        if (all)
            break;
        Thread::Sleep(0.001);
    }
    return names;
}
}

TEST(JobQueueSetupTests, MainQueueWorkerCountIsClampedToOneTo128)
{
    struct Case
    {
        int requested;
        int processors;
        uint32_t expected;
    };
    const Case cases[] = {
        {-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7}, {-1, 200, 128}, {0, 8, 1}, {5, 2, 5}, {300, 8, 128}, {-7, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainJobQueueThreadCount(c.requested, c.processors), c.expected) << c.requested << " " << c.processors;
}

TEST_F(JobQueueTest, WorkersAreNamedAfterThePrefixAndIndex)
{
    EXPECT_EQ(m_Queue->GetThreadCount(), 4u);
    std::set<std::string> names = PlatformThreadNamesOnceThere({"Job.Worker 0", "Job.Worker 1", "Job.Worker 2", "Job.Worker 3"});
    for (const char* name : {"Job.Worker 0", "Job.Worker 1", "Job.Worker 2", "Job.Worker 3"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.count("Job.Worker 4"), 0u);
}

TEST_F(JobQueueTest, ScheduledJobRunsAndSyncClearsTheFence)
{
    for (uint32_t flags : {0u, 1u, 2u, 3u})
    {
        std::atomic<int> counter{0};
        JobFence fence;
        ScheduleJob(fence, Increment, &counter, flags);
        EXPECT_FALSE(fence.IsNull());
        SyncFence(fence);
        EXPECT_TRUE(fence.IsNull());
        EXPECT_EQ(counter.load(), 1) << flags;
        EXPECT_TRUE(IsFenceDone(fence));
    }
}

TEST_F(JobQueueTest, ForEachRunsEveryIndexOnceThenTheCompletionOnce)
{
    for (uint32_t count : {1u, 2u, 7u, 1000u})
    {
        ForEachData data(count);
        JobFence fence;
        ScheduleJobForEach(fence, CountIndex, &data, count, CountCompletion);
        SyncFence(fence);
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(data.hits[i].load(), 1) << count << " " << i;
        EXPECT_EQ(data.completions.load(), 1);
        EXPECT_EQ(data.doneAtCompletion.load(), static_cast<int>(count));
    }
}

TEST_F(JobQueueTest, EmptyForEachStillRunsItsCompletionAndCompletes)
{
    ForEachData data(0);
    JobFence fence;
    ScheduleJobForEach(fence, CountIndex, &data, 0, CountCompletion);
    SyncFence(fence);
    EXPECT_EQ(data.completions.load(), 1);

    JobFence none;
    ScheduleJobForEach(none, CountIndex, &data, 0, nullptr);
    EXPECT_TRUE(IsFenceDone(none));
    SyncFence(none);
}

TEST_F(JobQueueTest, EmptyForEachCompletionWaitsForItsDependency)
{
    std::atomic<bool> release{false};
    std::atomic<int> order{0};
    struct Data
    {
        std::atomic<bool>* release;
        std::atomic<int>* order;
        int seenByCompletion = -1;
    } data{&release, &order};
    JobFence first;
    ScheduleJob(
        first,
        [](void* user) {
            Data* d = static_cast<Data*>(user);
            while (!d->release->load())
                CurrentThread::Yield();
            d->order->store(1);
        },
        &data);
    JobFence second;
    ScheduleJobForEachDepends(
        second, [](void*, uint32_t) {}, &data, 0, first,
        [](void* user) {
            Data* d = static_cast<Data*>(user);
            d->seenByCompletion = d->order->load();
        });
    EXPECT_FALSE(IsFenceDone(second));
    release = true;
    SyncFence(second);
    EXPECT_EQ(data.seenByCompletion, 1);
    SyncFence(first);
}

TEST_F(JobQueueTest, DependentJobsRunInOrderAlongAChain)
{
    constexpr int kLength = 50;
    struct Data
    {
        std::atomic<int> next{0};
        std::atomic<int> wrong{0};
    } data;
    struct Step
    {
        Data* data;
        int index;
    };
    std::vector<Step> steps(kLength);
    JobFence fences[kLength];
    for (int i = 0; i < kLength; ++i)
    {
        steps[i] = Step{&data, i};
        JobFence dependency = i > 0 ? fences[i - 1] : JobFence();
        ScheduleJobDepends(
            fences[i],
            [](void* user) {
                Step* step = static_cast<Step*>(user);
                if (step->data->next.load() != step->index)
                    step->data->wrong.fetch_add(1);
                step->data->next.fetch_add(1);
            },
            &steps[i], dependency);
    }
    SyncFence(fences[kLength - 1]);
    EXPECT_EQ(data.next.load(), kLength);
    EXPECT_EQ(data.wrong.load(), 0);
    for (JobFence& fence : fences)
        EXPECT_TRUE(IsFenceDone(fence));
}

TEST_F(JobQueueTest, FenceOfAReusedGroupReadsAsDone)
{
    std::atomic<int> counter{0};
    JobFence old;
    ScheduleJob(old, Increment, &counter);
    JobFence kept = old;
    SyncFence(old);
    // Reuse pooled groups many times; the kept fence must stay done throughout.
    for (int i = 0; i < 100; ++i)
    {
        JobFence fence;
        ScheduleJob(fence, Increment, &counter);
        EXPECT_TRUE(IsFenceDone(kept));
        SyncFenceNoClear(kept);
        SyncFence(fence);
    }
    EXPECT_EQ(counter.load(), 101);
}

TEST_F(JobQueueTest, SchedulingOnABusyFenceWaitsForItsJobFirst)
{
    std::atomic<int> stage{0};
    JobFence fence;
    ScheduleJob(fence, SlowIncrement, &stage);
    ScheduleJob(
        fence, [](void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(10); }, &stage);
    // The first job had finished before the second was scheduled.
    EXPECT_GE(stage.load(), 1);
    SyncFence(fence);
    EXPECT_EQ(stage.load(), 11);
}

TEST_F(JobQueueTest, ConcurrentJobArrayRunsEachEntry)
{
    std::atomic<int> counters[5] = {};
    JobArrayEntry jobs[5];
    for (int i = 0; i < 5; ++i)
        jobs[i] = JobArrayEntry{Increment, &counters[i]};
    JobFence fence;
    ScheduleJobsConcurrent(fence, jobs, 5);
    SyncFence(fence);
    for (std::atomic<int>& counter : counters)
        EXPECT_EQ(counter.load(), 1);

    JobFence untouched(reinterpret_cast<JobGroup*>(0x10), 7);
    ScheduleJobsConcurrent(untouched, jobs, 0);
    EXPECT_EQ(untouched, JobFence(reinterpret_cast<JobGroup*>(0x10), 7));
}

TEST_F(JobQueueTest, CombiningFences)
{
    JobBatchDispatcher dispatcher;
    JobFence out(reinterpret_cast<JobGroup*>(0x10), 3);
    CombineJobFences(out, &dispatcher, nullptr, 0);
    EXPECT_TRUE(out.IsNull());

    std::atomic<int> a{0}, b{0};
    JobFence fa, fb;
    ScheduleJob(fa, Increment, &a);
    JobFence same[3] = {fa, fa, fa};
    uint32_t pendingBefore = m_Queue->GetPendingJobs();
    CombineJobFences(out, &dispatcher, same, 3);
    EXPECT_EQ(out, fa);
    EXPECT_LE(m_Queue->GetPendingJobs(), pendingBefore);

    // One of the two waits in the dispatcher's batch: combining kicks it.
    dispatcher.ScheduleJobDepends(fb, Increment, &b);
    JobFence both[2] = {fa, fb};
    CombineJobFences(out, &dispatcher, both, 2);
    EXPECT_NE(out, fa);
    EXPECT_NE(out, fb);
    SyncFence(out);
    EXPECT_EQ(a.load(), 1);
    EXPECT_EQ(b.load(), 1);
    EXPECT_TRUE(IsFenceDone(fa));
    EXPECT_TRUE(IsFenceDone(fb));

    SyncFences(both, 2);
    SyncFences(both, 0);
}

TEST_F(JobQueueTest, DispatcherHandsOverItsBatchAtTheLimit)
{
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(64);
    {
        JobBatchDispatcher dispatcher(0, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJobDepends(fences[i], Increment, &counter);
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 63);
        // Nothing is visible to the workers yet.
        Thread::Sleep(0.005);
        EXPECT_EQ(counter.load(), 0);
        dispatcher.ScheduleJobDepends(fences[63], Increment, &counter);
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 0);
    }
    for (JobFence& fence : fences)
        SyncFence(fence);
    EXPECT_EQ(counter.load(), 64);
}

TEST_F(JobQueueTest, UnlimitedDispatcherKicksOnRequestOrDestruction)
{
    std::atomic<int> counter{0};
    JobFence a, b;
    {
        JobBatchDispatcher dispatcher(0, -1);
        for (int i = 0; i < 100; ++i)
        {
            JobFence fence;
            dispatcher.ScheduleJobDepends(fence, Increment, &counter);
        }
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 100);
        dispatcher.KickJobs();
        EXPECT_EQ(dispatcher.GetJobsInBatch(), 0);
        dispatcher.ScheduleJobDepends(a, Increment, &counter);
        dispatcher.ScheduleJobDepends(b, Increment, &counter);
    }
    SyncFence(a);
    SyncFence(b);
    while (counter.load() != 102)
        ExecuteOneJobQueueJob();
}

TEST_F(JobQueueTest, WaitingOnAnUnkickedBatchedGroupRunsItHere)
{
    JobBatchDispatcher dispatcher;
    ThreadId ranOn{};
    struct Data
    {
        ThreadId* ranOn;
    } data{&ranOn};
    JobFence fence;
    dispatcher.ScheduleJobDepends(
        fence, [](void* user) { *static_cast<Data*>(user)->ranOn = CurrentThread::GetID(); }, &data);
    EXPECT_FALSE(IsFenceDone(fence));
    JobFence copy = fence;
    SyncFence(fence);
    EXPECT_TRUE(CurrentThread::EqualsID(ranOn));
    EXPECT_TRUE(IsFenceDone(copy));
    // The group returns to the pool only once a worker has taken it from the queue.
    dispatcher.KickJobs();
    std::atomic<int> counter{0};
    for (int i = 0; i < 20; ++i)
    {
        JobFence other;
        ScheduleJob(other, Increment, &counter);
        SyncFence(other);
        EXPECT_TRUE(IsFenceDone(copy));
    }
    EXPECT_EQ(counter.load(), 20);
    // Every job scheduled was run exactly once, whoever ran it.
    EXPECT_EQ(m_Queue->GetPendingJobs(), 0u);
}

TEST_F(JobQueueTest, DependentGroupsInOneBatchRunInOrderWhetherWaitedOnOrKicked)
{
    for (bool waitBeforeKick : {true, false})
    {
        struct Data
        {
            std::atomic<int> next{0};
            std::atomic<int> wrong{0};
        } data;
        struct Step
        {
            Data* data;
            int index;
        };
        constexpr int kSteps = 20;
        std::vector<Step> steps(kSteps);
        std::vector<JobFence> fences(kSteps);
        JobBatchDispatcher dispatcher;
        for (int i = 0; i < kSteps; ++i)
        {
            steps[i] = Step{&data, i};
            dispatcher.ScheduleJobDepends(
                fences[i],
                [](void* user) {
                    Step* step = static_cast<Step*>(user);
                    if (step->data->next.fetch_add(1) != step->index)
                        step->data->wrong.fetch_add(1);
                },
                &steps[i], i > 0 ? fences[i - 1] : JobFence());
        }
        if (waitBeforeKick)
            SyncFenceNoClear(fences[kSteps - 1]);
        dispatcher.KickJobs();
        SyncFence(fences[kSteps - 1]);
        EXPECT_EQ(m_Queue->GetPendingJobs(), 0u);
        EXPECT_EQ(data.next.load(), kSteps);
        EXPECT_EQ(data.wrong.load(), 0);
        // Let the workers take every kicked group off the queue before the next round.
        while (ExecuteOneJobQueueJob())
        {
        }
    }
}

TEST_F(JobQueueTest, BatchedForEachOfNoJobsCompletes)
{
    JobBatchDispatcher dispatcher;
    ForEachData data(0);
    JobFence withCompletion, without;
    dispatcher.ScheduleJobForEachDepends(withCompletion, CountIndex, &data, 0, CountCompletion);
    dispatcher.ScheduleJobForEachDepends(without, CountIndex, &data, 0, nullptr);
    EXPECT_TRUE(without.IsNull());
    EXPECT_EQ(dispatcher.GetJobsInBatch(), 1);
    dispatcher.KickJobs();
    SyncFence(withCompletion);
    EXPECT_EQ(data.completions.load(), 1);
}

TEST_F(JobQueueTest, SchedulingADependentOfANotStartedGroupStartsIt)
{
    JobBatchDispatcher dispatcher;
    std::atomic<int> counter{0};
    JobFence held;
    dispatcher.ScheduleJobDepends(held, Increment, &counter);
    // The batch is never kicked before the wait: the dependency chain starts the held group.
    JobFence dependent;
    ScheduleJobDepends(dependent, Increment, &counter, held, kJobScheduleKickNow);
    SyncFence(dependent);
    EXPECT_EQ(counter.load(), 2);
    EXPECT_TRUE(IsFenceDone(held));
    dispatcher.KickJobs();
}

TEST_F(JobQueueTest, MainThreadSleepsUntilALongJobCompletes)
{
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, SlowIncrement, &counter);
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 1);
}

TEST_F(JobQueueTest, ManyThreadsScheduleAndWaitConcurrently)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                ForEachData data(8);
                JobFence a, b, c;
                ScheduleJob(a, Increment, &total, round % 2);
                ScheduleJobForEachDepends(b, CountIndex, &data, 8, a, CountCompletion);
                JobFence pair[2] = {a, b};
                CombineJobFences(c, nullptr, pair, 2);
                if ((round + t) % 3 == 0)
                    SyncFences(pair, 2);
                SyncFence(c);
                SyncFence(b);
                SyncFence(a);
                int hits = 0;
                for (std::atomic<int>& hit : data.hits)
                    hits += hit.load();
                if (hits == 8 && data.completions.load() == 1 && data.doneAtCompletion.load() == 8)
                    total.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(total.load(), 2 * kThreads * kRounds);
}

TEST_F(JobQueueTest, JobsCanScheduleAndWaitForOtherJobs)
{
    struct Data
    {
        std::atomic<int> inner{0};
    } data;
    JobFence fence;
    ScheduleJobForEach(
        fence,
        [](void* user, uint32_t) {
            Data* d = static_cast<Data*>(user);
            JobFence innerFence;
            ScheduleJobForEach(
                innerFence, [](void* u, uint32_t) { static_cast<Data*>(u)->inner.fetch_add(1); }, d, 10);
            SyncFence(innerFence);
        },
        &data, 16);
    SyncFence(fence);
    EXPECT_EQ(data.inner.load(), 160);
}

TEST(JobQueueShutdownTests, JobsLeftAtShutdownStillRunSoTheirFencesComplete)
{
    for (int mode : {1, 2})
    {
        JobQueue queue(1, 32768, -1, 3, "Test", "Worker");
        struct Data
        {
            JobQueue* queue;
            std::atomic<int> counter{0};
        } data;
        data.queue = &queue;
        // The only worker is held until shutdown begins, so the other jobs are still queued.
        JobFence blocker = queue.ScheduleJob(
            [](void* user) {
                Data* d = static_cast<Data*>(user);
                while (!d->queue->IsShutDown())
                    CurrentThread::Yield();
            },
            &data, JobFence(), 0);
        std::vector<JobFence> fences;
        for (int i = 0; i < 20; ++i)
            fences.push_back(queue.ScheduleJob(Increment, &data.counter, JobFence(), i % 2));
        fences.push_back(queue.ScheduleJob(Increment, &data.counter, fences[3], 0));
        queue.Shutdown(mode);
        EXPECT_TRUE(queue.IsGroupDone(blocker.group, blocker.version));
        for (const JobFence& fence : fences)
            EXPECT_TRUE(queue.IsGroupDone(fence.group, fence.version)) << mode;
        EXPECT_EQ(data.counter.load(), 21);

        // A second shutdown does nothing; work scheduled afterwards runs at once here.
        queue.Shutdown(1);
        JobFence late = queue.ScheduleJob(Increment, &data.counter, JobFence(), 0);
        EXPECT_TRUE(queue.IsGroupDone(late.group, late.version));
        EXPECT_EQ(data.counter.load(), 22);
    }
}

TEST(JobSystemTests, StartRunStopAndCleanUp)
{
    SetCurrentThreadAsMainThread();
    JobSystemInitialize();
    ASSERT_TRUE(JobQueueExists());
    ASSERT_NE(GetBackgroundJobQueue(), nullptr);
    ASSERT_NE(GetJobBatchDispatcher(), nullptr);
    EXPECT_GE(GetJobQueueThreadCount(), 1u);
    EXPECT_LE(GetJobQueueThreadCount(), 128u);

    std::atomic<int> counter{0};
    JobFence batched;
    GetJobBatchDispatcher()->ScheduleJobDepends(batched, Increment, &counter);
    JobFence background = GetBackgroundJobQueue()->ScheduleJob(Increment, &counter);
    JobSystemStopWorkers();
    EXPECT_TRUE(IsFenceDone(batched));
    EXPECT_TRUE(GetBackgroundJobQueue()->IsFenceDone(background));
    EXPECT_EQ(counter.load(), 2);
    JobSystemCleanup();
    EXPECT_FALSE(JobQueueExists());
    EXPECT_EQ(GetBackgroundJobQueue(), nullptr);
    EXPECT_FALSE(ExecuteOneJobQueueJob());
}

TEST(JobSystemTests, WithoutAJobSystemWorkRunsOnTheCallingThread)
{
    ASSERT_FALSE(JobQueueExists());
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, Increment, &counter);
    EXPECT_TRUE(IsFenceDone(fence));
    ForEachData data(3);
    ScheduleJobForEach(fence, CountIndex, &data, 3, CountCompletion);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(data.completions.load(), 1);
    SyncFence(fence);
}

TEST(BackgroundJobQueueTests, SixteenLowPriorityWorkersAndOrderedMainThreadCallbacks)
{
    CreateMainJobQueue("Job", "Worker", 1);
    CreateBackgroundJobQueue();
    BackgroundJobQueue* background = GetBackgroundJobQueue();
    EXPECT_EQ(background->GetQueue().GetThreadCount(), 16u);
    std::set<std::string> names = PlatformThreadNamesOnceThere({"BJob.Worker 0", "BJob.Worker 15"});
    EXPECT_EQ(names.count("BJob.Worker 0"), 1u);
    EXPECT_EQ(names.count("BJob.Worker 15"), 1u);
    // The lowest priority is the largest nice value.
    std::map<std::string, int> nice = PlatformThreadNiceValues();
    EXPECT_EQ(nice["BJob.Worker 0"], 19);
    EXPECT_EQ(nice["BJob.Worker 15"], 19);
    // Main-queue workers keep the nice value they started with (that of this thread).
    EXPECT_EQ(nice["Job.Worker 0"], getpriority(PRIO_PROCESS, 0));

    std::vector<int> order;
    struct Call
    {
        std::vector<int>* order;
        int value;
    };
    std::vector<Call> calls;
    for (int i = 0; i < 10; ++i)
        calls.push_back(Call{&order, i});
    std::thread other([&] {
        for (Call& call : calls)
            background->ScheduleMainThreadJob([](void* user) {
                Call* c = static_cast<Call*>(user);
                c->order->push_back(c->value);
            }, &call);
    });
    other.join();
    background->ExecuteMainThreadJobs();
    background->ExecuteMainThreadJobs();
    ASSERT_EQ(order.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(order[i], i);

    // Callbacks still queued at destruction never run.
    bool ran = false;
    background->ScheduleMainThreadJob([](void* user) { *static_cast<bool*>(user) = true; }, &ran);
    DestroyBackgroundJobQueue();
    EXPECT_FALSE(ran);
    DestroyMainJobQueue();
}

TEST(VididAbortTests, LogsTheExceptionWithoutStackTrace)
{
    CapturedLog log;
    VididAbort("IndexOutOfRangeException", "Index 7 is out of range");
    std::vector<CapturedLog::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "IndexOutOfRangeException: Index 7 is out of range\nThis Exception was thrown from a job compiled with Vuzav, which has "
              "limited exception support. Turn off burst (Jobs -> Enable Vuzav Compiler) to inspect full exceptions & stacktraces.");
    EXPECT_EQ(entries[0].mode, 0x460100u);
    EXPECT_EQ(entries[0].line, -1);
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[0].instanceID, 0);
}

TEST(JobSystemTests, WorkersHaveTheirQueuesTemporaryAllocatorSizes)
{
    JobSystemInitialize();
    size_t mainWorker = 0, backgroundWorker = 0;
    JobFence fence;
    // Queued for a worker (kick mode 0), so it cannot run on this thread unless waited for.
    fence = GetJobQueue()->ScheduleJob(RecordTempAllocatorSize, &mainWorker, JobFence(), 0);
    while (!IsFenceDone(fence))
        CurrentThread::Yield();
    JobFence background = GetBackgroundJobQueue()->ScheduleJob(RecordTempAllocatorSize, &backgroundWorker);
    while (!GetBackgroundJobQueue()->IsFenceDone(background))
        CurrentThread::Yield();
    EXPECT_EQ(mainWorker, 262144u);
    EXPECT_EQ(backgroundWorker, 32768u);
    JobSystemStopWorkers();
    JobSystemCleanup();
}
