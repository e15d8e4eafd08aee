// Shared by the benchmarks that read a whole byte buffer: the same bytes copied with memcpy, the
// bandwidth limit the engine's throughput is compared with.
#pragma once

#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "Runtime/Utilities/dynamic_array.h"

// Counts the whole buffer as processed once per iteration, so engine and reference compare.
inline void SetBufferBytesProcessed(benchmark::State& state, const dynamic_array<uint8_t>& bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

inline void RunMemcpyReference(benchmark::State& state, const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> destination(bytes.size());
    for (auto _ : state)
    {
        memcpy(destination.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    SetBufferBytesProcessed(state, bytes);
}
