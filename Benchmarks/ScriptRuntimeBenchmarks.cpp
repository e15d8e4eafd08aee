// The script runtime's collected heap: the rate of small script-object allocations against
// malloc of the same size, and the pause of a full collection with one million live objects
// measured against a 60 Hz frame (16.7 ms); the ratio is printed as "frame_ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptList.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
using namespace ScriptRuntime;

class Node : public Object
{
public:
    Ref<Node> m_Next;
    int32_t m_Value = 0;
};

constexpr int kAllocationsPerIteration = 1024;
constexpr double kFrameMilliseconds = 1000.0 / 60.0;

void ScriptObjectAllocation(benchmark::State& state)
{
    for (auto _ : state)
    {
        Node* previous = nullptr;
        for (int i = 0; i < kAllocationsPerIteration; ++i)
        {
            Node* node = New<Node>();
            node->m_Next = previous;
            previous = node;
        }
        benchmark::DoNotOptimize(previous);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerIteration);
}
BENCHMARK(ScriptObjectAllocation);

// Reference: the same number of blocks of the same size from malloc, freed as a batch.
void MallocAllocation(benchmark::State& state)
{
    void* blocks[kAllocationsPerIteration];
    for (auto _ : state)
    {
        for (int i = 0; i < kAllocationsPerIteration; ++i)
            blocks[i] = std::malloc(sizeof(Node));
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kAllocationsPerIteration; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kAllocationsPerIteration);
}
BENCHMARK(MallocAllocation);

void FullCollectionOneMillionLive(benchmark::State& state)
{
    constexpr int kLive = 1000000;
    auto* live = List<Ref<Node>>::Create(kLive);
    const uint32_t handle = NewGCHandle(live);
    for (int i = 0; i < kLive; ++i)
        live->Add(New<Node>());
    CollectGarbage();
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        CollectGarbage();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        worst = ms > worst ? ms : worst;
    }
    state.counters["frame_ratio"] = worst / kFrameMilliseconds;
    std::printf("full collection, %d live objects: worst pause %.2f ms = %.2f frames of %.1f ms\n", kLive, worst,
        worst / kFrameMilliseconds, kFrameMilliseconds);
    FreeGCHandle(handle);
}
BENCHMARK(FullCollectionOneMillionLive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    EnsureInitialized();
    ClassBuilder<Node>("Benchmarks.dll", "DavorBenchmarks", "Node").Base<Object>().Field("m_Next", &Node::m_Next).Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
