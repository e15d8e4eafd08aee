// The general-purpose allocator behind most labels: system blocks with an 8-byte header
// (requested size and alignment gap) and a pointer tracker that answers ownership.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/PointerTracker.h"

template <typename LLAlloc>
class DavorDefaultAllocator : public BaseAllocator
{
public:
    explicit DavorDefaultAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    // Places the header (and the gap before it) in a system block; returns the user block.
    static void* SetUpBlock(void* systemBlock, size_t size, size_t align);
    // The system block a user block was placed in.
    static void* GetSystemBlock(const void* ptr);

    static constexpr size_t kOverheadPerAllocation = 23;

private:
    bool Unregister(void* ptr);

    mutable Mutex m_Mutex;
    PointerTracker m_Tracker;
};

extern template class DavorDefaultAllocator<LowLevelAllocator>;
