// Finds the calling thread's own allocator (a StackAllocator for TempAlloc) through a
// thread-local slot, and keeps a table of every thread's allocator for reports and shutdown.
#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"

template <typename Allocator>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override { return GetCurrentAllocator() != nullptr; }
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override { return 0; }
    uint32_t GetNumberOfAllocations() const override { return 0; }

    // Hands the calling thread its allocator (made under label Manager); owned from here on.
    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    Allocator* GetCurrentAllocator() const;

private:
    template <typename Sum>
    size_t SumOverThreads(Sum sum) const;
    static void DestroyThreadAllocator(Allocator* allocator);

    Allocator* m_ThreadAllocators[kMaxThreads] = {};
    static Mutex& GetTableMutex();
    static std::atomic<int> s_InstanceCount;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
