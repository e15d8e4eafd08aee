// One thread's TempAlloc memory: a single block used as a stack. Blocks are freed in any
// order, but space returns only from the top; what does not fit goes to a fallback label.
#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t size, MemLabelId fallbackLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    void FreeAllAllocations();

    bool IsEmpty() const { return m_LastBlock == nullptr; }
    // The address where the next block's header space begins.
    const char* GetTop() const;
    const char* GetBlockStart() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetFallbackLabel() const { return m_FallbackLabel; }

    static constexpr size_t kHeaderSize = 16;

private:
    bool InBlock(const void* ptr) const { return ptr >= m_Block && ptr < m_Block + m_BlockSize; }
    BaseAllocator* GetFallbackAllocator() const;
    void MarkFreed(char* ptr);

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_ConfiguredSize = 0;
    MemLabelId m_FallbackLabel;
    char* m_LastBlock = nullptr;
};
