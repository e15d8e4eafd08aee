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
#include "Benchmarks/HeapRequestCounter.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"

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
    const uint64_t probe = HeapRequestCount();
    void* block = DAVOR_MALLOC(kMemDefault, 256);
    DAVOR_FREE(kMemDefault, block);
    if (HeapRequestCount() == probe)
    {
        state.SkipWithError("engine allocations do not reach the counted heap");
        return;
    }

    const uint64_t before = HeapRequestCount();
    for (auto _ : state)
        PlayerLoop();
    const uint64_t requests = HeapRequestCount() - before;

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

    const uint64_t before = HeapRequestCount();
    for (auto _ : state)
        PlayerLoop();
    const uint64_t requests = HeapRequestCount() - before;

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
