#include "Runtime/Allocator/DavorDefaultAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/AllocatorSanitizer.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
inline uint64_t& HeaderOf(const void* ptr)
{
    return *reinterpret_cast<uint64_t*>(static_cast<char*>(const_cast<void*>(ptr)) - 8);
}
}

template <typename LLAlloc>
void* DavorDefaultAllocator<LLAlloc>::SetUpBlock(void* systemBlock, size_t size, size_t align)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(systemBlock);
    size_t gap = (align - (start + 8) % align) % align;
    char* user = static_cast<char*>(systemBlock) + gap + 8;
    HeaderOf(user) = (static_cast<uint64_t>(size) << 1) | (gap != 0 ? 1 : 0);
    if (gap != 0)
    {
        *reinterpret_cast<uint32_t*>(user - 12) = static_cast<uint32_t>((gap << 1) | 1);
        memset(systemBlock, 0xAB, gap - 4);
    }
    return user;
}

template <typename LLAlloc>
void* DavorDefaultAllocator<LLAlloc>::GetSystemBlock(const void* ptr)
{
    const char* user = static_cast<const char*>(ptr);
    size_t gap = (HeaderOf(ptr) & 1) ? (*reinterpret_cast<const uint32_t*>(user - 12) >> 1) : 0;
    return const_cast<char*>(user - 8 - gap);
}

template <typename LLAlloc>
void* DavorDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    size_t total = size + align + 7;
    if (total < size)
        return nullptr;
    void* systemBlock = LLAlloc::Malloc(total);
    if (!systemBlock)
        return nullptr;
    void* user = SetUpBlock(systemBlock, size, align);
    // The slack after the block: the system allocator would not see an overrun into it.
    PoisonAllocatorMemory(static_cast<char*>(user) + size, static_cast<char*>(systemBlock) + total - (static_cast<char*>(user) + size));

    // A block that cannot be recorded would later look foreign: never hand it out.
    if (!m_Tracker.Register(user, size))
    {
        LLAlloc::Free(systemBlock);
        return nullptr;
    }
    return user;
}

template <typename LLAlloc>
void* DavorDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t align)
{
    // A new, recorded block first: a moved system block could not be recorded without the
    // risk of failing after the old one is gone.
    return ReallocateByMoving(ptr, size, align);
}

template <typename LLAlloc>
bool DavorDefaultAllocator<LLAlloc>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!m_Tracker.Unregister(ptr, [](const void* block) { return static_cast<size_t>(HeaderOf(block) >> 1); }))
        return false;
    LLAlloc::Free(GetSystemBlock(ptr));
    return true;
}

template <typename LLAlloc>
void DavorDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (!TryDeallocate(ptr))
        ErrorString("Deallocate of a block that does not belong to this allocator.");
}

template <typename LLAlloc>
bool DavorDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    return m_Tracker.IsRegistered(ptr);
}

template <typename LLAlloc>
size_t DavorDefaultAllocator<LLAlloc>::GetPtrSize(const void* ptr) const
{
    return static_cast<size_t>(HeaderOf(ptr) >> 1);
}

template class DavorDefaultAllocator<LowLevelAllocator>;
