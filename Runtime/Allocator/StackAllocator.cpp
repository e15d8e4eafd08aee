#include "Runtime/Allocator/StackAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/AllocatorSanitizer.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// In front of every block: the previous block (8 bytes), 4 unused bytes, then
// (size << 1) | freed.
inline char*& PreviousOf(char* ptr) { return *reinterpret_cast<char**>(ptr - 16); }
inline uint32_t& SizeWordOf(const void* ptr) { return *reinterpret_cast<uint32_t*>(static_cast<char*>(const_cast<void*>(ptr)) - 4); }
inline size_t SizeOf(const void* ptr) { return SizeWordOf(ptr) >> 1; }
inline bool IsFreed(const void* ptr) { return (SizeWordOf(ptr) & 1) != 0; }

inline uintptr_t RoundUp(uintptr_t value, size_t align) { return (value + align - 1) & ~(uintptr_t(align) - 1); }
constexpr size_t kMaxBlockSize = size_t(1) << 31;
}

StackAllocator::StackAllocator(size_t size, MemLabelId fallbackLabel, const char* name)
    : BaseAllocator(name), m_BlockSize(size), m_ConfiguredSize(size), m_FallbackLabel(fallbackLabel)
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    if (!m_Block)
        m_BlockSize = 0;
    PoisonAllocatorMemory(m_Block, m_BlockSize);
    m_Reserved.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    UnpoisonAllocatorMemory(m_Block, m_BlockSize);
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::GetFallbackAllocator() const
{
    return MemoryManagerInstance().GetAllocator(m_FallbackLabel);
}

const char* StackAllocator::GetTop() const
{
    return m_LastBlock ? m_LastBlock + SizeOf(m_LastBlock) : m_Block;
}

void* StackAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    if (m_Block && size < kMaxBlockSize)
    {
        uintptr_t start = RoundUp(reinterpret_cast<uintptr_t>(GetTop()), align);
        size_t header = RoundUp(kHeaderSize, align);
        size_t needed = RoundUp(header + size, align);
        uintptr_t end = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        if (start < end && end - start >= needed && needed >= size)
        {
            char* ptr = reinterpret_cast<char*>(start + header);
            UnpoisonAllocatorMemory(ptr - kHeaderSize, kHeaderSize + size);
            PreviousOf(ptr) = m_LastBlock;
            SizeWordOf(ptr) = static_cast<uint32_t>(size << 1);
            m_LastBlock = ptr;
            CountBlock(size, true);
            return ptr;
        }
    }
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback ? fallback->Allocate(size, align) : nullptr;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (!InBlock(ptr))
    {
        BaseAllocator* fallback = GetFallbackAllocator();
        return fallback ? fallback->Reallocate(ptr, size, align < 16 ? 16 : align) : nullptr;
    }
    char* block = static_cast<char*>(ptr);
    size_t oldSize = SizeOf(block);
    const char* top = GetTop();
    const char* end = m_Block + m_BlockSize;
    size_t freeSpace = top < end ? size_t(end - top) : 0;
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & ((align < 16 ? 16 : align) - 1)) == 0;
    if ((oldSize >= size || block == m_LastBlock) && aligned && oldSize + freeSpace > size && size < kMaxBlockSize)
    {
        SizeWordOf(block) = static_cast<uint32_t>(size << 1);
        if (size > oldSize)
            UnpoisonAllocatorMemory(block + oldSize, size - oldSize);
        else
            PoisonAllocatorMemory(block + size, oldSize - size);
        CountBlock(oldSize, false);
        CountBlock(size, true);
        return ptr;
    }
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return moved;
}

void StackAllocator::MarkFreed(char* ptr)
{
    SizeWordOf(ptr) |= 1;
    PoisonAllocatorMemory(ptr, SizeOf(ptr));
    CountBlock(SizeOf(ptr), false);
}

void StackAllocator::CountBlock(size_t size, bool add)
{
    const auto relaxed = std::memory_order_relaxed;
    if (add)
    {
        uint64_t allocated = m_Allocated.load(relaxed) + size;
        m_Allocated.store(allocated, relaxed);
        if (allocated > m_Peak.load(relaxed))
            m_Peak.store(allocated, relaxed);
        m_BookKeeping.store(m_BookKeeping.load(relaxed) + kHeaderSize, relaxed);
        m_Count.store(m_Count.load(relaxed) + 1, relaxed);
    }
    else
    {
        m_Allocated.store(m_Allocated.load(relaxed) - size, relaxed);
        m_BookKeeping.store(m_BookKeeping.load(relaxed) - kHeaderSize, relaxed);
        m_Count.store(m_Count.load(relaxed) - 1, relaxed);
    }
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!InBlock(ptr))
    {
        if (BaseAllocator* fallback = GetFallbackAllocator())
            fallback->Deallocate(ptr);
        return true;
    }
    char* block = static_cast<char*>(ptr);
    if (IsEmpty() || block > m_LastBlock || IsFreed(block))
        return true; // not a live block: nothing to give back
    MarkFreed(block);
    while (m_LastBlock && IsFreed(m_LastBlock))
        m_LastBlock = PreviousOf(m_LastBlock);
    return true;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (ptr == m_LastBlock)
        return true;
    if (!IsEmpty() && InBlock(ptr))
        return true;
    BaseAllocator* fallback = GetFallbackAllocator();
    return fallback && fallback->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    return SizeOf(ptr);
}

void StackAllocator::FrameMaintenance(bool)
{
    if (!IsEmpty() || m_BlockSize == m_ConfiguredSize)
        return;
    UnpoisonAllocatorMemory(m_Block, m_BlockSize);
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, m_ConfiguredSize));
    if (!block)
        return;
    m_Reserved.store(m_ConfiguredSize, std::memory_order_relaxed);
    m_Block = block;
    m_BlockSize = m_ConfiguredSize;
    PoisonAllocatorMemory(m_Block, m_BlockSize);
}

void StackAllocator::FreeAllAllocations()
{
    for (char* block = m_LastBlock; block; block = PreviousOf(block))
        if (!IsFreed(block))
            MarkFreed(block);
    m_LastBlock = nullptr;
}
