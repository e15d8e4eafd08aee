#include "Runtime/Allocator/TLSAllocator.h"

#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The thread's slot carries the generation it was written in: destroying the TLS
// allocator starts a new generation, which clears every thread's slot at once.
std::atomic<uint64_t> s_SlotGeneration{1};

struct ThreadSlot
{
    void* allocator;
    uint64_t generation;
};
thread_local ThreadSlot t_Slot{nullptr, 0};
}

template <typename Allocator>
std::atomic<int> TLSAllocator<Allocator>::s_InstanceCount{0};

template <typename Allocator>
Mutex& TLSAllocator<Allocator>::GetTableMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

template <typename Allocator>
TLSAllocator<Allocator>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    if (s_InstanceCount.fetch_add(1) > 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template <typename Allocator>
TLSAllocator<Allocator>::~TLSAllocator()
{
    {
        Mutex::AutoLock lock(GetTableMutex());
        for (Allocator*& allocator : m_ThreadAllocators)
        {
            if (allocator)
                DestroyThreadAllocator(allocator);
            allocator = nullptr;
        }
        s_SlotGeneration.fetch_add(1);
    }
    s_InstanceCount.fetch_sub(1);
}

template <typename Allocator>
Allocator* TLSAllocator<Allocator>::GetCurrentAllocator() const
{
    if (t_Slot.generation != s_SlotGeneration.load(std::memory_order_relaxed))
        return nullptr;
    return static_cast<Allocator*>(t_Slot.allocator);
}

template <typename Allocator>
void TLSAllocator<Allocator>::DestroyThreadAllocator(Allocator* allocator)
{
    allocator->~Allocator();
    MemFreeLabeled(allocator, kMemManager);
}

template <typename Allocator>
void TLSAllocator<Allocator>::ThreadInitialize(BaseAllocator* allocator)
{
    Allocator* threadAllocator = static_cast<Allocator*>(allocator);
    t_Slot = ThreadSlot{threadAllocator, s_SlotGeneration.load(std::memory_order_relaxed)};
    Mutex::AutoLock lock(GetTableMutex());
    for (Allocator*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = threadAllocator;
            break;
        }
    }
}

template <typename Allocator>
void TLSAllocator<Allocator>::ThreadCleanup()
{
    Allocator* allocator = GetCurrentAllocator();
    if (!allocator)
        return;
    t_Slot = ThreadSlot{nullptr, 0};
    {
        Mutex::AutoLock lock(GetTableMutex());
        for (Allocator*& slot : m_ThreadAllocators)
            if (slot == allocator)
                slot = nullptr;
    }
    DestroyThreadAllocator(allocator);
}

template <typename Allocator>
void* TLSAllocator<Allocator>::Allocate(size_t size, size_t align)
{
    Allocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->Allocate(size, align) : nullptr;
}

template <typename Allocator>
void* TLSAllocator<Allocator>::Reallocate(void* ptr, size_t size, size_t align)
{
    Allocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->Reallocate(ptr, size, align) : nullptr;
}

template <typename Allocator>
bool TLSAllocator<Allocator>::TryDeallocate(void* ptr)
{
    Allocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->TryDeallocate(ptr) : false;
}

template <typename Allocator>
void TLSAllocator<Allocator>::Deallocate(void* ptr)
{
    Allocator* allocator = GetCurrentAllocator();
    AssertMsg(allocator != nullptr, "TLS allocator used on a thread without its own allocator");
    if (allocator)
        allocator->TryDeallocate(ptr);
}

template <typename Allocator>
bool TLSAllocator<Allocator>::Contains(const void* ptr) const
{
    Allocator* allocator = GetCurrentAllocator();
    return allocator ? allocator->Contains(ptr) : false;
}

template <typename Allocator>
size_t TLSAllocator<Allocator>::GetPtrSize(const void* ptr) const
{
    return *reinterpret_cast<const uint32_t*>(static_cast<const char*>(ptr) - 4) >> 1;
}

template <typename Allocator>
void TLSAllocator<Allocator>::FrameMaintenance(bool cleanup)
{
    if (Allocator* allocator = GetCurrentAllocator())
        allocator->FrameMaintenance(cleanup);
}

template <typename Allocator>
template <typename Sum>
size_t TLSAllocator<Allocator>::SumOverThreads(Sum sum) const
{
    Mutex::AutoLock lock(GetTableMutex());
    size_t total = 0;
    for (Allocator* allocator : m_ThreadAllocators)
        if (allocator)
            total += sum(allocator);
    return total;
}

template <typename Allocator>
size_t TLSAllocator<Allocator>::GetAllocatedMemorySize() const
{
    return SumOverThreads([](Allocator* a) { return a->GetAllocatedMemorySize(); });
}

template <typename Allocator>
size_t TLSAllocator<Allocator>::GetReservedMemorySize() const
{
    return SumOverThreads([](Allocator* a) { return a->GetReservedMemorySize(); });
}

template <typename Allocator>
size_t TLSAllocator<Allocator>::GetBookKeepingMemorySize() const
{
    return SumOverThreads([](Allocator* a) { return a->GetBookKeepingMemorySize(); });
}

template class TLSAllocator<StackAllocator>;
