// Bandwidth of the threaded stream buffer between a writer and a reader thread, measured
// against memcpy of the same bytes in the same pieces (the bandwidth limit); prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

BENCHMARK(BM_StreamBufferTwoThreads)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyReference)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output plus, at the end, the stream's bandwidth as a fraction of memcpy's per piece size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string base = name.substr(0, slash);
            std::string arg = slash == std::string::npos ? "" : name.substr(slash + 1);
            arg = arg.substr(0, arg.find('/'));
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            (base == "BM_MemcpyReference" ? m_Reference : m_Stream)[arg] = it->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [arg, streamRate] : m_Stream)
        {
            const auto ref = m_Reference.find(arg);
            if (ref == m_Reference.end() || ref->second <= 0)
                continue;
            printf("piece %6s bytes: stream %8.1f MB/s, memcpy %8.1f MB/s, ratio %.3f\n", arg.c_str(), streamRate / 1e6,
                   ref->second / 1e6, streamRate / ref->second);
        }
    }

private:
    std::map<std::string, double> m_Stream;
    std::map<std::string, double> m_Reference;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
