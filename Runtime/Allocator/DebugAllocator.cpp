#include "Runtime/Allocator/DebugAllocator.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
struct BlockHeader
{
    uint64_t size;
    uint16_t offset;     // of the user block from the mapping's start
    uint16_t totalExtra; // mapping size minus the requested size
    uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 16);

inline BlockHeader* HeaderOf(const void* ptr)
{
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(ptr)) - sizeof(BlockHeader));
}
inline size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }
}

DebugAllocator::DebugAllocator(const char* name, int guardMode)
    : BaseAllocator(name), m_GuardMode(guardMode)
{
    m_PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_Granularity = m_PageSize;
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        munmap(probe, m_PageSize);
        m_NextAddress.store(reinterpret_cast<uintptr_t>(probe) + m_PageSize);
    }
}

void* DebugAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    const size_t page = m_PageSize;
    if (size > SIZE_MAX / 2 - align - 2 * page)
        return nullptr;
    const size_t total = (size + align + 15 + 2 * page) / page * page;
    if (total - size >= 65536)
        return nullptr; // the header could not describe the block

    char* mapping = nullptr;
    for (int attempt = 0; attempt <= 32 && !mapping; ++attempt)
    {
        size_t step = RoundUp(total - page + (page << attempt), m_Granularity);
        uintptr_t hint = m_NextAddress.fetch_add(step);
        void* result = mmap(reinterpret_cast<void*>(hint), total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (result == MAP_FAILED)
            continue;
        if (reinterpret_cast<uintptr_t>(result) + m_Granularity >= hint)
            mapping = static_cast<char*>(result);
        else
            munmap(result, total);
    }
    if (!mapping)
        return nullptr;

    char* guard = mapping + total - page;
    char* user = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(guard - size) & ~(uintptr_t(align) - 1));
    size_t offset = static_cast<size_t>(user - mapping);
    if (offset >= 65536 || offset < sizeof(BlockHeader))
    {
        munmap(mapping, total);
        return nullptr;
    }
    BlockHeader* header = HeaderOf(user);
    header->size = size;
    header->offset = static_cast<uint16_t>(offset);
    header->totalExtra = static_cast<uint16_t>(total - size);
    header->magic = kMagic;

    if (m_GuardMode == 2)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == 1)
        mprotect(guard, page, PROT_READ);

    bool recorded;
    {
        Mutex::AutoLock lock(m_Mutex);
        int64_t delta = 0;
        recorded = m_Tracker.Register(user, delta);
        if (recorded)
            RegisterAllocation(size, total - size, total);
    }
    if (!recorded)
    {
        munmap(mapping, total);
        return nullptr;
    }
    return user;
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    return ReallocateByMoving(ptr, size, align);
}

bool DebugAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    const BlockHeader* header = HeaderOf(ptr);
    {
        Mutex::AutoLock lock(m_Mutex);
        int64_t delta = 0;
        if (!m_Tracker.Unregister(ptr, delta))
            return false;
        RegisterDeallocation(header->size, header->totalExtra, header->size + header->totalExtra);
    }
    munmap(static_cast<char*>(ptr) - header->offset, header->size + header->totalExtra);
    return true;
}

void DebugAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool DebugAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    return m_Tracker.IsRegistered(ptr) && HeaderOf(ptr)->magic == kMagic;
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<size_t>(HeaderOf(ptr)->size);
}
