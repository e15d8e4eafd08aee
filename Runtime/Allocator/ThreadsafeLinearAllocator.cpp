#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Allocator/AllocatorSanitizer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// In front of every block: the requested size, then bits 0-7 chunk index, bit 8 overflow,
// bits 9-31 distance from the reserved start, bits 32-59 magic, bits 60-63 frame.
inline uint64_t& SizeOf(const void* ptr) { return *reinterpret_cast<uint64_t*>(static_cast<char*>(const_cast<void*>(ptr)) - 16); }
inline uint64_t& WordOf(const void* ptr) { return *reinterpret_cast<uint64_t*>(static_cast<char*>(const_cast<void*>(ptr)) - 8); }

constexpr uint64_t kOverflowBit = 1u << 8;
constexpr size_t kMaxDistance = (size_t(1) << 23) - 1;

const char* const kDebugHint =
    "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, bool warnOnOldBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks < 1 ? 1 : (maxBlocks > 255 ? 255 : maxBlocks)), m_WarnOnOldBlocks(warnOnOldBlocks)
{
    m_Blocks = static_cast<Block*>(calloc(m_MaxBlocks, sizeof(Block)));
    if (m_Blocks)
    {
        for (int i = 0; i < m_MaxBlocks; ++i)
            new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
        Mutex::AutoLock lock(m_Mutex);
        AddBlock();
    }
    else
        m_MaxBlocks = 0;
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount.load(); ++i)
    {
        UnpoisonAllocatorMemory(m_Blocks[i].memory, m_BlockSize);
        free(m_Blocks[i].memory);
    }
    free(m_Blocks);
}

bool ThreadsafeLinearAllocator::ResetBlock(int index)
{
    // A thread that read a stale index may be adding to this block: reset only when no
    // such add happened in between, so no two blocks ever share space.
    Block& block = m_Blocks[index];
    uint32_t used = block.used.load();
    if (block.useCount.load() != 0)
        return false;
    return block.used.compare_exchange_strong(used, 0);
}

bool ThreadsafeLinearAllocator::AddBlock()
{
    int current = m_CurrentBlock.load();
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == current || m_Blocks[i].useCount.load() != 0)
            continue;
        if (ResetBlock(i) && m_CurrentBlock.compare_exchange_strong(current, i))
            return true;
        current = m_CurrentBlock.load();
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(malloc(m_BlockSize));
    if (!memory)
        return false;
    PoisonAllocatorMemory(memory, m_BlockSize);
    Block& block = m_Blocks[count];
    block.memory = memory;
    block.used.store(0);
    block.useCount.store(0);
    m_BlockCount.store(count + 1);
    return m_CurrentBlock.compare_exchange_strong(current, count);
}

void* ThreadsafeLinearAllocator::PlaceBlock(char* reservedStart, size_t size, size_t align, int blockIndex, bool overflow)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(reservedStart) + 16;
    uintptr_t aligned = (start + align - 1) & ~(uintptr_t(align) - 1);
    char* ptr = reinterpret_cast<char*>(aligned);
    UnpoisonAllocatorMemory(ptr - 16, 16 + size);
    uint64_t distance = static_cast<uint64_t>(ptr - reservedStart);
    uint32_t frame = m_FrameIndex.load(std::memory_order_relaxed) & 3;
    SizeOf(ptr) = size;
    WordOf(ptr) = (overflow ? kOverflowBit : static_cast<uint64_t>(blockIndex & 0xFF)) | (distance << 9) | (kMagic << 32) | (uint64_t(frame) << 60);
    m_FrameCounts[frame].fetch_add(1);
    return ptr;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    if (align + 15 > kMaxDistance || size > SIZE_MAX - align - 15)
        return nullptr; // the distance to the block would not fit its header
    size_t need = size + align + 15;
    int index = need < m_BlockSize ? m_CurrentBlock.load() : -1;
    while (index >= 0)
    {
        Block& block = m_Blocks[index];
        block.useCount.fetch_add(1);
        uint32_t total = block.used.fetch_add(static_cast<uint32_t>(need)) + static_cast<uint32_t>(need);
        if (total <= m_BlockSize && total >= need)
            return PlaceBlock(block.memory + total - need, size, align, index, false);
        block.useCount.fetch_sub(1);

        m_Mutex.Lock();
        if (m_CurrentBlock.load() == index && !AddBlock())
        {
            int expected = index;
            if (m_CurrentBlock.compare_exchange_strong(expected, -1))
            {
                m_Mutex.Unlock();
                break;
            }
        }
        m_Mutex.Unlock();
        index = m_CurrentBlock.load();
    }

    char* reserved = static_cast<char*>(OverflowAllocate(need));
    if (!reserved)
        return nullptr;
    void* ptr = PlaceBlock(reserved, size, align, 0, true);
    bool recorded;
    {
        Mutex::AutoLock lock(m_OverflowMutex);
        int64_t delta = 0;
        recorded = m_OverflowBlocks.Register(ptr, delta);
    }
    if (!recorded)
    {
        m_FrameCounts[(WordOf(ptr) >> 60) & 3].fetch_sub(1);
        OverflowDeallocate(reserved);
        return nullptr;
    }
    m_OverflowCount.fetch_add(1);
    return ptr;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (align < 16)
        align = 16;
    size_t oldSize = SizeOf(ptr);
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0)
        return ptr;
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint64_t word = WordOf(ptr);
    bool valid = ((word >> 32) & 0xFFFFFFF) == kMagic;
    if (valid && (word & kOverflowBit))
    {
        Mutex::AutoLock lock(m_OverflowMutex);
        int64_t delta = 0;
        valid = m_OverflowBlocks.Unregister(ptr, delta);
    }
    if (!valid)
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        return;
    }
    WordOf(ptr) = (word & ~(uint64_t(0xFFFFFFF) << 32)) | (kFreedMagic << 32);
    if (!(word & kOverflowBit))
        PoisonAllocatorMemory(ptr, SizeOf(ptr));
    m_FrameCounts[(word >> 60) & 3].fetch_sub(1);

    if (word & kOverflowBit)
    {
        OverflowDeallocate(static_cast<char*>(ptr) - ((word >> 9) & kMaxDistance));
        m_OverflowCount.fetch_sub(1);
        return;
    }
    int index = static_cast<int>(word & 0xFF);
    if (m_Blocks[index].useCount.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
    {
        Mutex::AutoLock lock(m_Mutex);
        int expected = -1;
        if (m_CurrentBlock.load() == -1 && ResetBlock(index))
            m_CurrentBlock.compare_exchange_strong(expected, index);
    }
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if (ptr >= memory && ptr < memory + m_BlockSize)
            return true;
    }
    if (m_OverflowCount.load() == 0)
        return false;
    Mutex::AutoLock lock(m_OverflowMutex);
    return m_OverflowBlocks.IsRegistered(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<size_t>(SizeOf(ptr));
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_BlockCount.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].useCount.load() > 0)
            total += m_Blocks[i].used.load();
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return m_BlockSize * static_cast<size_t>(m_BlockCount.load());
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    uint32_t next = (m_FrameIndex.load() + 1) & 3;
    int32_t old = m_FrameCounts[next].exchange(0);
    if (old > 0 && m_WarnOnOldBlocks)
    {
        WarningString("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak");
        WarningString(kDebugHint);
    }
    m_FrameIndex.store(next);

    if (cleanup)
    {
        int count = m_BlockCount.load();
        for (int i = 0; i < count; ++i)
        {
            if (m_Blocks[i].useCount.load() != 0)
            {
                WarningString("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance");
                WarningString(kDebugHint);
                break;
            }
        }
    }
}

void* ThreadsafeLinearAllocator::OverflowAllocate(size_t size)
{
    return MemoryManagerInstance().Allocate(size, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void ThreadsafeLinearAllocator::OverflowDeallocate(void* ptr)
{
    MemoryManagerInstance().Deallocate(ptr, kMemTempOverflow);
}
