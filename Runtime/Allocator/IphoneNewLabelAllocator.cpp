#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#include "Runtime/Allocator/PointerTracker.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The system heap's block sizes cannot tell ours from foreign pointers, so ownership is
// recorded here. Built on first use and never destroyed: blocks are freed until exit.
ShardedPointerTracker& GetRecord()
{
    alignas(ShardedPointerTracker) static unsigned char storage[sizeof(ShardedPointerTracker)];
    static ShardedPointerTracker* record = new (storage) ShardedPointerTracker();
    return *record;
}

void* SystemAllocate(size_t size, size_t align)
{
    if (align > 8)
    {
        void* block = nullptr;
        if (posix_memalign(&block, align, size) != 0)
            return nullptr;
        return block;
    }
    return malloc(size);
}
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t align)
{
    if (align < 16)
        align = 16;
    void* block = SystemAllocate(size, align);
    if (!block)
        return nullptr;
    if (!GetRecord().Register(block, size))
    {
        free(block);
        return nullptr;
    }
    return block;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr != nullptr && size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    return ReallocateByMoving(ptr, size, align);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!GetRecord().Unregister(ptr, nullptr))
        return false;
    free(ptr);
    return true;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (!TryDeallocate(ptr))
        ErrorString("Deallocate of a block that does not belong to this allocator.");
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    return GetRecord().IsRegistered(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    // Only asked about blocks known to be ours, where the usable size is defined.
    return malloc_usable_size(const_cast<void*>(ptr));
}
