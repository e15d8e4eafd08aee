// Temporary memory: TempAlloc scopes on the calling thread's stack allocator and job
// temporaries from the linear allocator, against the C library's malloc.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr int kBuffersPerScope = 8;

std::thread::id s_MainThread;

// Benchmark threads get their own temporary stack, as every engine thread does. The main
// thread keeps the one it was started with (its clean-up would shut the manager down).
struct ThreadTempAllocator
{
    ThreadTempAllocator() { MemoryManagerInstance().ThreadInitialize(); }
    ~ThreadTempAllocator()
    {
        if (std::this_thread::get_id() != s_MainThread)
            MemoryManagerInstance().ThreadCleanup();
    }
};

template <MemLabelIdentifier Label>
struct EngineTemp
{
    static void* Allocate(size_t size) { return DAVOR_MALLOC(MemLabelId(Label), size); }
    static void Free(void* ptr) { DAVOR_FREE(MemLabelId(Label), ptr); }
};

struct SystemHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* ptr) { free(ptr); }
};

// A scope's worth of buffers (64 B to 2 KB), freed newest first as scopes do.
template <typename Heap>
void TempScope(benchmark::State& state)
{
    thread_local ThreadTempAllocator threadAllocator;
    void* buffers[kBuffersPerScope];
    for (auto _ : state)
    {
        for (int i = 0; i < kBuffersPerScope; ++i)
        {
            buffers[i] = Heap::Allocate(size_t(64) << (i % 6));
            static_cast<char*>(buffers[i])[0] = 1;
        }
        for (int i = kBuffersPerScope - 1; i >= 0; --i)
            Heap::Free(buffers[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBuffersPerScope);
}
}

int main(int argc, char** argv)
{
    s_MainThread = std::this_thread::get_id();
    MemoryManagerInstance().InitializeMainThread();
    benchmark::RegisterBenchmark("TempAllocScope/Engine", TempScope<EngineTemp<kMemTempAllocId>>)->Threads(1)->Threads(14)->UseRealTime();
    benchmark::RegisterBenchmark("TempAllocScope/Malloc", TempScope<SystemHeap>)->Threads(1)->Threads(14)->UseRealTime();
    benchmark::RegisterBenchmark("TempJobAlloc/Engine", TempScope<EngineTemp<kMemTempJobAllocId>>)->Threads(1)->Threads(14)->UseRealTime();
    benchmark::RegisterBenchmark("TempJobAlloc/Malloc", TempScope<SystemHeap>)->Threads(1)->Threads(14)->UseRealTime();
    return RunBenchmarksWithRatios(argc, argv);
}
