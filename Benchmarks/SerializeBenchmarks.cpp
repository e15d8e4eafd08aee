// Binary read throughput of a large buffer of stored objects (fixed members, a vector of floats
// and a string each) against memcpy of the same bytes, the bandwidth limit; prints the ratio.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Benchmarks/MemcpyReference.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"

namespace
{
struct StoredThing
{
    int32_t id = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    float weight = 0;
    bool enabled = false;
    dynamic_array<float> samples;
    core::string name;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(rotation, "m_Rotation");
        transfer.Transfer(weight, "m_Weight");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(samples, "m_Samples");
        transfer.Transfer(name, "m_Name");
    }
};
} // namespace

template <>
struct SerializeTraits<StoredThing> : SerializeTraitsBase<StoredThing>
{
    static const char* GetTypeString() { return "StoredThing"; }
    template <class TransferFunction>
    static void Transfer(StoredThing& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

namespace
{
constexpr int kObjectCount = 20000;

struct Fixture
{
    dynamic_array<uint8_t> bytes;
    dynamic_array<size_t> offsets;
    Fixture()
    {
        MemoryCacheWriter cache(bytes);
        BinaryWriteTransfer writer;
        writer.GetCachedWriter().Start(cache);
        for (int i = 0; i < kObjectCount; ++i)
        {
            StoredThing thing;
            thing.id = i;
            thing.position = Vector3f(float(i), 1, 2);
            thing.samples.resize_initialized(static_cast<size_t>(i % 32), 0.5f);
            thing.name = "thing number";
            offsets.push_back(writer.GetCachedWriter().GetPosition());
            writer.Transfer(thing, "Base");
        }
        offsets.push_back(writer.GetCachedWriter().GetPosition());
        writer.GetCachedWriter().Finish();
    }
};

const Fixture& GetFixture()
{
    static const Fixture fixture;
    return fixture;
}

// Each object read as the loader reads it: its own cursor range over the shared cache.
void BM_BinaryReadObjects(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    MemoryCacheReader cache(f.bytes);
    StoredThing thing;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            BinaryReadTransfer transfer;
            transfer.GetCachedReader().Start(cache, f.offsets[i], f.offsets[i + 1] - f.offsets[i]);
            transfer.Transfer(thing, "Base");
            transfer.GetCachedReader().Finish();
        }
        benchmark::DoNotOptimize(thing.id);
    }
    SetBufferBytesProcessed(state, f.bytes);
}

void BM_MemcpyReference(benchmark::State& state)
{
    RunMemcpyReference(state, GetFixture().bytes);
}

BENCHMARK(BM_BinaryReadObjects)->Name("BinaryRead/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReference)->Name("BinaryRead/memcpy")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    return RunBenchmarksWithRatios(argc, argv, RatioOf::kThroughput);
}
