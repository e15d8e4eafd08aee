// Binary read of script objects' serialized fields through their cached command lists: many
// small script components (numbers, a vector, a string, a float array, a nested struct), each
// read as the loader reads it, against memcpy of the same bytes; prints the throughput ratio.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Benchmarks/MemcpyReference.h"
#include "Platform/ScriptRuntime/Ref.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/Managed/ManagedCommandList.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
using ScriptRuntime::Ref;

struct Vec3
{
    float x, y, z;
};
struct Stats
{
    int32_t level = 0;
    float speed = 0;
};
class Fielder : public ScriptRuntime::Object
{
public:
    int32_t number = 0;
    float arm = 0;
    bool leftHanded = false;
    Vec3 position{};
    Stats stats;
    Ref<ScriptRuntime::String> name;
    Ref<ScriptRuntime::Array> samples;
};

constexpr int kObjectCount = 5000;

struct Fixture
{
    ScriptRuntime::ScriptClass* klass = nullptr;
    ManagedCommandListCacheSlot cache{nullptr};
    dynamic_array<uint8_t> bytes;
    dynamic_array<size_t> offsets;
    Fielder* target = nullptr;

    Fixture()
    {
        using namespace ScriptRuntime;
        EnsureInitialized();
        ClassBuilder<Vec3>("Bench.Engine.dll", "DavorEngine", "Vector3").PointerFree().Register();
        ClassBuilder<Stats>("Bench.dll", "Bench", "Stats").Flags(kClassSerializable).PointerFree().Field("level", &Stats::level).Field("speed", &Stats::speed).Register();
        klass = ClassBuilder<Fielder>("Bench.dll", "Bench", "Fielder")
                    .Base<ScriptRuntime::Object>()
                    .Field("number", &Fielder::number)
                    .Field("arm", &Fielder::arm)
                    .Field("leftHanded", &Fielder::leftHanded)
                    .Field("position", &Fielder::position)
                    .Field("stats", &Fielder::stats)
                    .Field("name", &Fielder::name)
                    .Field("samples", &Fielder::samples)
                    .Register();
        ScriptClass* floats = GetArrayClass(ClassOf<float>(), 1);
        for (ScriptField* field : klass->fields)
            if (std::strcmp(field->name, "samples") == 0)
                field->type.klass = &floats->self;
        CreateManagedTransferTables();

        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Start(writer);
        Fielder* source = New<Fielder>();
        source->name = NewString("center fielder");
        for (int i = 0; i < kObjectCount; ++i)
        {
            source->number = i;
            source->position = {float(i), 1, 2};
            source->samples = NewArray(ClassOf<float>(), static_cast<uint64_t>(i % 32));
            offsets.push_back(transfer.GetCachedWriter().GetPosition());
            TransferManagedObject(transfer, reinterpret_cast<ScriptingObjectPtr>(source), reinterpret_cast<ScriptingClassPtr>(klass), &cache);
        }
        offsets.push_back(transfer.GetCachedWriter().GetPosition());
        transfer.GetCachedWriter().Finish();
        target = New<Fielder>();
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ReadScriptFields(benchmark::State& state)
{
    Fixture& f = GetFixture();
    MemoryCacheReader cache(f.bytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            BinaryReadTransfer transfer;
            transfer.GetCachedReader().Start(cache, f.offsets[i], f.offsets[i + 1] - f.offsets[i]);
            TransferManagedObject(transfer, reinterpret_cast<ScriptingObjectPtr>(f.target), reinterpret_cast<ScriptingClassPtr>(f.klass),
                                  &f.cache);
            transfer.GetCachedReader().Finish();
        }
        benchmark::DoNotOptimize(f.target->number);
    }
    SetBufferBytesProcessed(state, f.bytes);
}

void BM_MemcpyReference(benchmark::State& state)
{
    RunMemcpyReference(state, GetFixture().bytes);
}

BENCHMARK(BM_ReadScriptFields)->Name("ScriptFieldRead/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReference)->Name("ScriptFieldRead/memcpy")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    return RunBenchmarksWithRatios(argc, argv, RatioOf::kThroughput);
}
