// Appending to a memory file in 4 KB pieces through the file layer, against appending to a
// std::vector (the outside reference that copies as it grows).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr size_t kPiece = 4096;

void MemoryFileAppend(benchmark::State& state)
{
    const size_t pieces = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> piece(kPiece, 7);
    GetFileSystem().AcquireMemoryFileSystem();
    for (auto _ : state)
    {
        FileAccessor accessor;
        accessor.Open("mem:/bench", kWritePermission);
        uint64_t written = 0;
        for (size_t i = 0; i < pieces; ++i)
            accessor.Write(kPiece, piece.data(), &written);
        accessor.Close();
    }
    GetFileSystem().ReleaseMemoryFileSystem();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pieces * kPiece));
}

void VectorAppend(benchmark::State& state)
{
    const size_t pieces = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> piece(kPiece, 7);
    for (auto _ : state)
    {
        std::vector<uint8_t> data;
        for (size_t i = 0; i < pieces; ++i)
            data.insert(data.end(), piece.begin(), piece.end());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pieces * kPiece));
}
}

BENCHMARK(MemoryFileAppend)->Arg(16)->Arg(1024);
BENCHMARK(VectorAppend)->Arg(16)->Arg(1024);
BENCHMARK_MAIN();
