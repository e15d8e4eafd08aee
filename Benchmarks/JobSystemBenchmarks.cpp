// The job system against a plain mutex + condition-variable thread pool with the same number
// of workers, and against running the work serially: a parallel-for over 1M items, and the
// cost per job of scheduling and running empty jobs. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kItemCount = 1u << 20;
constexpr uint32_t kEmptyJobCount = 10000;

// The reference: one locked queue of tasks, workers sleeping on a condition variable.
class PlainThreadPool
{
public:
    explicit PlainThreadPool(unsigned threadCount)
    {
        for (unsigned i = 0; i < threadCount; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }
    ~PlainThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_WorkReady.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    void Submit(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(std::move(task));
            ++m_Pending;
        }
        m_WorkReady.notify_one();
    }
    void WaitAll()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    void Work()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_WorkReady.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
                if (m_Tasks.empty())
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            task();
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Pending == 0)
                m_AllDone.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_WorkReady;
    std::condition_variable m_AllDone;
    std::deque<std::function<void()>> m_Tasks;
    size_t m_Pending = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

std::vector<float>& Items()
{
    static std::vector<float> items = [] {
        std::vector<float> values(kItemCount);
        for (uint32_t i = 0; i < kItemCount; ++i)
            values[i] = static_cast<float>(i % 1000) * 0.001f;
        return values;
    }();
    return items;
}

inline void ProcessRange(float* items, uint64_t start, uint64_t count)
{
    for (uint64_t i = start; i < start + count; ++i)
        items[i] = std::sqrt(items[i] * items[i] + 1.0f) * 0.5f + std::sin(items[i]) * 0.25f;
}

struct ParallelForData
{
    float* items;
    BlockRange ranges[kMaxBlockRanges];
};

void ParallelForBlock(void* user, uint32_t index)
{
    ParallelForData* data = static_cast<ParallelForData*>(user);
    ProcessRange(data->items, data->ranges[index].startIndex, data->ranges[index].rangeSize);
}

void EmptyJob(void*)
{
}

void EmptyForEachJob(void*, uint32_t)
{
}

void BM_ParallelFor_Serial(benchmark::State& state)
{
    float* items = Items().data();
    for (auto _ : state)
    {
        ProcessRange(items, 0, kItemCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItemCount);
}

void BM_ParallelFor_JobSystem(benchmark::State& state)
{
    ParallelForData data;
    data.items = Items().data();
    int32_t blocks = ConfigureBlockRanges(data.ranges, kItemCount, 4096);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, ParallelForBlock, &data, static_cast<uint32_t>(blocks));
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItemCount);
}

void BM_ParallelFor_PlainPool(benchmark::State& state)
{
    PlainThreadPool pool(GetJobQueueThreadCount());
    ParallelForData data;
    data.items = Items().data();
    int32_t blocks = ConfigureBlockRanges(data.ranges, kItemCount, 4096);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < blocks; ++i)
            pool.Submit([&data, i] { ParallelForBlock(&data, static_cast<uint32_t>(i)); });
        pool.WaitAll();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItemCount);
}

void BM_EmptyJobs_Serial(benchmark::State& state)
{
    auto* volatile function = &EmptyJob;
    for (auto _ : state)
        for (uint32_t i = 0; i < kEmptyJobCount; ++i)
            function(nullptr);
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}

void BM_EmptyJobs_JobSystem(benchmark::State& state)
{
    std::vector<JobFence> fences(kEmptyJobCount);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, EmptyJob, nullptr);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}

void BM_EmptyJobs_JobSystemForEach(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyForEachJob, nullptr, kEmptyJobCount);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}

void BM_EmptyJobs_PlainPool(benchmark::State& state)
{
    PlainThreadPool pool(GetJobQueueThreadCount());
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kEmptyJobCount; ++i)
            pool.Submit([] { EmptyJob(nullptr); });
        pool.WaitAll();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobCount);
}

BENCHMARK(BM_ParallelFor_Serial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelFor_JobSystem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelFor_PlainPool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyJobs_Serial)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyJobs_JobSystem)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyJobs_JobSystemForEach)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EmptyJobs_PlainPool)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference time over measured time, so above 1 means the measured one is faster.
void PrintSpeedUp(const RatioReporter& reporter, const char* label, const std::string& reference, const std::string& measured)
{
    const double referenceSeconds = reporter.SecondsPerIteration(reference);
    const double measuredSeconds = reporter.SecondsPerIteration(measured);
    if (referenceSeconds <= 0.0 || measuredSeconds <= 0.0)
        return;
    printf("%-52s %8.2fx\n", label, referenceSeconds / measuredSeconds);
}
}

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    benchmark::Initialize(&argc, argv);
    JobSystemInitialize();
    printf("job workers: %u\n", GetJobQueueThreadCount());

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nspeed-up (reference time / measured time, above 1 means faster):\n");
    PrintSpeedUp(reporter, "parallel-for 1M: job system vs serial", "BM_ParallelFor_Serial/real_time", "BM_ParallelFor_JobSystem/real_time");
    PrintSpeedUp(reporter, "parallel-for 1M: job system vs plain pool", "BM_ParallelFor_PlainPool/real_time",
                 "BM_ParallelFor_JobSystem/real_time");
    PrintSpeedUp(reporter, "parallel-for 1M: plain pool vs serial", "BM_ParallelFor_Serial/real_time", "BM_ParallelFor_PlainPool/real_time");
    PrintSpeedUp(reporter, "empty jobs (one each): job system vs plain pool", "BM_EmptyJobs_PlainPool/real_time",
                 "BM_EmptyJobs_JobSystem/real_time");
    PrintSpeedUp(reporter, "empty jobs (for-each): job system vs plain pool", "BM_EmptyJobs_PlainPool/real_time",
                 "BM_EmptyJobs_JobSystemForEach/real_time");
    PrintSpeedUp(reporter, "empty jobs (one each): serial calls vs job system", "BM_EmptyJobs_JobSystem/real_time",
                 "BM_EmptyJobs_Serial/real_time");

    JobSystemStopWorkers();
    JobSystemCleanup();
    benchmark::Shutdown();
    return 0;
}
