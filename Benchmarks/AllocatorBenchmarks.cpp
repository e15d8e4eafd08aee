// Labelled allocation and free of 16 B to 4 KB blocks through the memory manager, against
// the C library's malloc and, when installed, mimalloc (opened with dlopen so that it does not
// replace malloc for the whole program).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr int kBlocksPerIteration = 64;

// The same sizes, 16 B to 4 KB, for every allocator.
std::vector<size_t> MakeSizes()
{
    std::vector<size_t> sizes(4096);
    uint32_t state = 12345;
    for (size_t& size : sizes)
    {
        state = state * 1664525u + 1013904223u;
        size = 16 + (state >> 8) % (4096 - 16 + 1);
    }
    return sizes;
}
const std::vector<size_t> kSizes = MakeSizes();

struct EngineHeap
{
    static void* Allocate(size_t size) { return DAVOR_MALLOC(kMemDefault, size); }
    static void Free(void* ptr) { DAVOR_FREE(kMemDefault, ptr); }
};

struct SystemHeap
{
    static void* Allocate(size_t size) { return malloc(size); }
    static void Free(void* ptr) { free(ptr); }
};

using MiMalloc = void* (*)(size_t);
using MiFree = void (*)(void*);
MiMalloc s_MiMalloc = nullptr;
MiFree s_MiFree = nullptr;

struct MimallocHeap
{
    static void* Allocate(size_t size) { return s_MiMalloc(size); }
    static void Free(void* ptr) { s_MiFree(ptr); }
};

bool OpenMimalloc()
{
#ifdef DAVOR_MIMALLOC_PATH
    void* library = dlopen(DAVOR_MIMALLOC_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    s_MiMalloc = reinterpret_cast<MiMalloc>(dlsym(library, "mi_malloc"));
    s_MiFree = reinterpret_cast<MiFree>(dlsym(library, "mi_free"));
    return s_MiMalloc && s_MiFree;
#else
    return false;
#endif
}

// Allocates a batch of blocks, touches each, then frees them oldest first.
template <typename Heap>
void AllocateAndFree(benchmark::State& state)
{
    void* blocks[kBlocksPerIteration];
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocksPerIteration; ++i)
        {
            size_t size = kSizes[next++ & 4095];
            blocks[i] = Heap::Allocate(size);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        for (int i = 0; i < kBlocksPerIteration; ++i)
            Heap::Free(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerIteration);
}

void Register(const char* name, void (*function)(benchmark::State&))
{
    benchmark::RegisterBenchmark(name, function)->Threads(1)->Threads(14)->UseRealTime();
}
}

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    Register("AllocFree16To4096/Engine", AllocateAndFree<EngineHeap>);
    Register("AllocFree16To4096/Malloc", AllocateAndFree<SystemHeap>);
    if (OpenMimalloc())
        Register("AllocFree16To4096/Mimalloc", AllocateAndFree<MimallocHeap>);
    return RunBenchmarksWithRatios(argc, argv);
}
