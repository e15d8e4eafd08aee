// One player-loop frame (the walk over the seven phases and their 112 steps, every step filled
// with an empty function) against a plain loop over the same 112 function pointers. The
// "allocs_per_frame" counter counts heap requests made while frames run; it must be 0. A second
// run fills the core's own steps.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"

// Every heap request of the process passes through here, engine allocators included (they sit
// on the system heap), so a frame that allocates cannot hide.
extern "C"
{
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t align, size_t size);
void __libc_free(void* ptr);
}

namespace
{
std::atomic<uint64_t> s_HeapRequests{0};

void CountRequest()
{
    s_HeapRequests.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
void* malloc(size_t size)
{
    CountRequest();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    CountRequest();
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size)
{
    CountRequest();
    return __libc_realloc(ptr, size);
}
void* memalign(size_t align, size_t size)
{
    CountRequest();
    return __libc_memalign(align, size);
}
void* aligned_alloc(size_t align, size_t size)
{
    CountRequest();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size)
{
    CountRequest();
    void* p = __libc_memalign(align, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* ptr)
{
    __libc_free(ptr);
}
}

namespace
{
std::atomic<uint32_t> s_StepsRun{0};

void EmptyStep()
{
    s_StepsRun.fetch_add(1, std::memory_order_relaxed);
}

void PlayerLoopFrame(benchmark::State& state)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        *GetPlayerLoopSystemInfo(i)->variable = &EmptyStep;
    PlayerLoop(); // builds the default loop outside the measured frames

    // The counter must see engine allocations, or a zero below would prove nothing.
    const uint64_t probe = s_HeapRequests.load();
    void* block = DAVOR_MALLOC(kMemDefault, 256);
    DAVOR_FREE(kMemDefault, block);
    if (s_HeapRequests.load() == probe)
    {
        state.SkipWithError("engine allocations do not reach the counted heap");
        return;
    }

    const uint64_t before = s_HeapRequests.load();
    for (auto _ : state)
        PlayerLoop();
    const uint64_t requests = s_HeapRequests.load() - before;

    state.counters["allocs_per_frame"] = static_cast<double>(requests) / static_cast<double>(state.iterations());
    state.counters["steps_per_frame"] = static_cast<double>(GetDefaultPlayerLoopNodes().size() - 1 - kPlayerLoopPhaseCount);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPlayerLoopSystemCount);
    CleanupPlayerLoop();
    gPlayerLoopCallbacks = {};
}

// The same frame with the core's own steps (no managers loaded, so each finds nothing to do
// beyond its checks, and memory maintenance runs) and every other step empty.
void PlayerLoopCoreFrame(benchmark::State& state)
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        *GetPlayerLoopSystemInfo(i)->variable = &EmptyStep;
    CreateBehaviourManagers();
    RegisterCorePlayerLoopCallbacks();
    PlayerLoop();

    const uint64_t before = s_HeapRequests.load();
    for (auto _ : state)
        PlayerLoop();
    const uint64_t requests = s_HeapRequests.load() - before;

    state.counters["allocs_per_frame"] = static_cast<double>(requests) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPlayerLoopSystemCount);
    CleanupPlayerLoop();
    DestroyBehaviourManagers();
    gPlayerLoopCallbacks = {};
    gPlayerLoopHooks = {};
}

// The least a frame can cost: the same calls from a flat array of function pointers.
void FlatCallList(benchmark::State& state)
{
    PlayerLoopCallback calls[kPlayerLoopSystemCount];
    for (PlayerLoopCallback& call : calls)
        call = &EmptyStep;
    PlayerLoopCallback* volatile list = calls;
    for (auto _ : state)
    {
        PlayerLoopCallback* current = list;
        for (int i = 0; i < kPlayerLoopSystemCount; ++i)
            current[i]();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPlayerLoopSystemCount);
}
} // namespace

BENCHMARK(PlayerLoopFrame)->Name("PlayerLoopFrame/Engine");
BENCHMARK(FlatCallList)->Name("PlayerLoopFrame/FlatCallList");
BENCHMARK(PlayerLoopCoreFrame)->Name("PlayerLoopCoreFrame/Engine");

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    return RunBenchmarksWithRatios(argc, argv);
}
