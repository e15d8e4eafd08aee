// Opening a large serialized file (50k objects, type trees on) and reading every object's bytes
// through the file, against memcpy of the same bytes; prints the ratio.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Benchmarks/MemcpyReference.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr int kObjectCount = 50000;

struct Fixture
{
    dynamic_array<uint8_t> bytes;
    Fixture()
    {
        TypeTree tree;
        TypeTreeIterator root = tree.Root();
        tree.SetTypeName(root, "Thing");
        tree.SetMemberName(root, "Base");
        for (int i = 0; i < 8; ++i)
        {
            TypeTreeIterator child = tree.AddChild(root);
            tree.SetTypeName(child, "float");
            tree.SetMemberName(child, ("m_Value" + std::to_string(i)).c_str());
            tree.GetNode(child).m_ByteSize = 4;
        }
        SerializedFileWriter writer(17);
        for (int t = 0; t < 16; ++t)
        {
            SerializedFileWriter::Type type;
            type.classID = 1000 + t;
            type.tree = &tree;
            writer.AddType(type);
        }
        uint8_t data[96];
        for (int i = 0; i < kObjectCount; ++i)
        {
            memset(data, i & 0xFF, sizeof(data));
            writer.AddObject(i + 1, static_cast<uint32_t>(i % 16), data, 32 + (i % 3) * 32);
        }
        writer.Write(bytes);
    }
};

const Fixture& GetFixture()
{
    static const Fixture fixture;
    return fixture;
}

void BM_OpenAndReadAllObjects(benchmark::State& state)
{
    const Fixture& f = GetFixture();
    dynamic_array<uint8_t> object;
    for (auto _ : state)
    {
        SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        if (file->InitializeRead(DAVOR_NEW(MemoryCacheReader, kMemSerialization)(f.bytes), nullptr, 0) != 0)
        {
            state.SkipWithError("open failed");
            file->Release();
            return;
        }
        for (const ObjectTableEntry& row : file->GetObjects())
            file->ReadObjectBytes(row, object);
        benchmark::DoNotOptimize(object.data());
        file->Release();
    }
    SetBufferBytesProcessed(state, f.bytes);
}

void BM_MemcpyReference(benchmark::State& state)
{
    RunMemcpyReference(state, GetFixture().bytes);
}

BENCHMARK(BM_OpenAndReadAllObjects)->Name("OpenAndReadAll/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyReference)->Name("OpenAndReadAll/memcpy")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    return RunBenchmarksWithRatios(argc, argv, RatioOf::kThroughput);
}
