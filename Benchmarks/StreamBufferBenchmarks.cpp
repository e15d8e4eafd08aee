// Bandwidth of the threaded stream buffer between a writer and a reader thread, measured
// against memcpy of the same bytes in the same pieces (the bandwidth limit); prints the ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
constexpr uint32_t kRingSize = 1u << 20;
constexpr size_t kBytesPerIteration = 64u << 20;

void BM_StreamBufferTwoThreads(benchmark::State& state)
{
    const uint32_t piece = static_cast<uint32_t>(state.range(0));
    const size_t pieces = kBytesPerIteration / piece;
    std::vector<char> source(piece, 'x');
    std::vector<char> destination(piece);
    for (auto _ : state)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingSize, kMemThread);
        std::thread writer([&] {
            for (size_t i = 0; i < pieces; ++i)
            {
                memcpy(stream.GetWriteDataPointer(piece, 16), source.data(), piece);
                stream.WriteSubmitData();
            }
        });
        for (size_t i = 0; i < pieces; ++i)
        {
            memcpy(destination.data(), stream.GetReadDataPointer(piece, 16), piece);
            stream.ReadReleaseData();
        }
        writer.join();
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pieces * piece));
}

// The same bytes copied in the same pieces into a ring of the same size and out again, on one thread.
void BM_MemcpyReference(benchmark::State& state)
{
    const uint32_t piece = static_cast<uint32_t>(state.range(0));
    const size_t pieces = kBytesPerIteration / piece;
    std::vector<char> source(piece, 'x');
    std::vector<char> destination(piece);
    std::vector<char> ring(kRingSize);
    for (auto _ : state)
    {
        size_t offset = 0;
        for (size_t i = 0; i < pieces; ++i)
        {
            if (offset + piece > kRingSize)
                offset = 0;
            memcpy(ring.data() + offset, source.data(), piece);
            memcpy(destination.data(), ring.data() + offset, piece);
            offset += piece;
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pieces * piece));
}

BENCHMARK(BM_StreamBufferTwoThreads)->Name("StreamBuffer/Engine")->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyReference)->Name("StreamBuffer/memcpy")->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, RatioOf::kThroughput); }
