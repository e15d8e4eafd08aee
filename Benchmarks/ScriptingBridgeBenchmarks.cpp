// The scripting bridge's hot paths against outside references measured in the same run: making
// engine-object wrappers (allocation plus the strong GC handle the engine object keeps) against
// malloc, a call through the invocation boundary against a direct native call, and a full
// collection's pause with one million wrappers held by engine handles against the 16.7 ms frame
// of a 60 Hz game.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
class Wrapper : public ScriptRuntime::NativeWrapper
{
public:
    int32_t m_Value = 0;
};

class Target : public ScriptRuntime::Object
{
public:
    int32_t Add(int32_t a, int32_t b) { return a + b; }
};

ScriptingClassPtr s_WrapperClass = nullptr;
ScriptingMethodPtr s_Add = nullptr;
constexpr int kBatch = 1024;
constexpr double kFrameSeconds = 1.0 / 60.0;

void WrapperAllocationEngine(benchmark::State& state)
{
    std::vector<ScriptingGCHandle> handles(kBatch);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            handles[i] = AcquireStrongScriptingGCHandle(ScriptingObjectNew(s_WrapperClass));
        for (int i = 0; i < kBatch; ++i)
            ReleaseScriptingGCHandle(handles[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void WrapperAllocationMalloc(benchmark::State& state)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = std::malloc(sizeof(Wrapper));
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}

void ScriptCallEngine(benchmark::State& state)
{
    ScriptingObjectPtr target = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Target>());
    int32_t sum = 0;
    for (auto _ : state)
    {
        ScriptingInvocation invocation(target, s_Add);
        invocation.AddInt(sum);
        invocation.AddInt(1);
        ScriptingExceptionPtr exception = nullptr;
        sum = invocation.InvokeReturnInt(&exception);
    }
    benchmark::DoNotOptimize(sum);
}

[[gnu::noinline]] int32_t DirectAdd(Target* target, int32_t a, int32_t b)
{
    return target->Add(a, b);
}

void ScriptCallDirect(benchmark::State& state)
{
    Target* target = ScriptRuntime::New<Target>();
    int32_t sum = 0;
    for (auto _ : state)
    {
        sum = DirectAdd(target, sum, 1);
        benchmark::DoNotOptimize(sum);
    }
}

void FullCollectionEngine(benchmark::State& state)
{
    const int live = static_cast<int>(state.range(0));
    std::vector<ScriptingGCHandle> handles(static_cast<size_t>(live));
    for (int i = 0; i < live; ++i)
        handles[i] = AcquireStrongScriptingGCHandle(ScriptingObjectNew(s_WrapperClass));
    ScriptingGCCollect();
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ScriptingGCCollect();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = seconds > worst ? seconds : worst;
    }
    state.counters["worst_frame_ratio"] = worst / kFrameSeconds;
    for (ScriptingGCHandle& handle : handles)
        ReleaseScriptingGCHandle(handle);
}

// The budget itself: one 60 Hz frame.
void FullCollectionFrame(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(kFrameSeconds);
}
} // namespace

BENCHMARK(WrapperAllocationEngine)->Name("WrapperAllocation/Engine");
BENCHMARK(WrapperAllocationMalloc)->Name("WrapperAllocation/Malloc");
BENCHMARK(ScriptCallEngine)->Name("ScriptCall/Engine");
BENCHMARK(ScriptCallDirect)->Name("ScriptCall/Direct");
BENCHMARK(FullCollectionEngine)->Name("FullCollection/Engine")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FullCollectionFrame)->Name("FullCollection/Frame")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    ScriptRuntime::EnsureInitialized();
    s_WrapperClass = reinterpret_cast<ScriptingClassPtr>(
        ScriptRuntime::ClassBuilder<Wrapper>("Benchmarks.dll", "DavorBenchmarks", "Wrapper").Base<ScriptRuntime::Object>().Register());
    ScriptRuntime::ScriptClass* target = ScriptRuntime::ClassBuilder<Target>("Benchmarks.dll", "DavorBenchmarks", "Target")
                                             .Base<ScriptRuntime::Object>()
                                             .Method("Add", &Target::Add)
                                             .Register();
    s_Add = reinterpret_cast<ScriptingMethodPtr>(ScriptRuntime::FindMethod(target, "Add", 2));
    return RunBenchmarksWithRatios(argc, argv);
}
