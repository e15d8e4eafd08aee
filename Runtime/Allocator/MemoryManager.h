// The process-wide memory manager: maps every memory label to its allocator, routes
// allocation and release through it, owns the per-thread temporary allocators, runs the
// allocators' frame maintenance and reports exhausted memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"

class BaseAllocator;
class StackAllocator;
template <typename T>
class TLSAllocator;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;
    static constexpr size_t kDefaultThreadTempAllocatorSize = 64 * 1024;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelId label);
    void DeallocateUnknown(void* ptr);

    BaseAllocator* GetAllocator(MemLabelId label);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    BaseAllocator* GetAllocatorByIndex(int index);
    MemLabelId GetCorrespondingLabel(MemLabelId label) const;
    int GetAllocatorCount() const { return m_AllocatorCount; }

    void InitializeMainThread();
    void ThreadInitialize(size_t stackSize = kDefaultThreadTempAllocatorSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();

    void OutOfMemoryError(size_t size, size_t align, MemLabelId label, int line, const char* file);

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    bool IsSingleAllocatorMode() const { return m_SingleAllocator; }

private:
    struct LabelEntry
    {
        BaseAllocator* allocator;
        int32_t substitute;
    };

    template <typename T, typename... Args>
    T* CreateInArena(Args&&... args);
    void AddAllocator(BaseAllocator* allocator);
    void InstallAllocators();
    void MapAllLabelsTo(BaseAllocator* allocator);
    bool IsMainThread() const;
    void* ReallocateAcrossAllocators(BaseAllocator* allocator, void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line);

    std::atomic<bool> m_Initialized{false};
    std::atomic<bool> m_ThreadAllocatorsReady{false};
    bool m_SingleAllocator = false;
    bool m_HasMainThread = false;
    pthread_t m_MainThread{};

    BaseAllocator* m_BootstrapAllocator = nullptr;
    TLSAllocator<StackAllocator>* m_PerThreadAllocator = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    int m_AllocatorCount = 0;
    LabelEntry m_Labels[kMemLabelCount] = {};

    // A free slot holds the number of the next free slot (any value up to 512): no allocator.
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    int m_CustomAllocatorCount = 0;
    mutable Mutex m_CustomMutex;

    // Storage of the allocators installed at start-up: they never live on the heap.
    static constexpr size_t kArenaSize = 64 * 1024;
    alignas(64) unsigned char m_Arena[kArenaSize];
    size_t m_ArenaUsed = 0;
    size_t m_BootstrapArenaUsed = 0;
};

// The manager, built on first use in static storage and never destroyed.
MemoryManager& MemoryManagerInstance();
