#include "Runtime/Allocator/MemoryManager.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DavorDefaultAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

namespace
{
using DefaultAllocator = DavorDefaultAllocator<LowLevelAllocator>;

constexpr size_t kOutOfMemoryBufferSize = 32 * 1024;
constexpr int kLinearAllocatorBlockCount = 64;

// "debugallocator" present: true, with its first value (possibly empty) in value.
bool FindDebugAllocatorOption(const char*& value)
{
    if (!HasCommandLineOption("debugallocator"))
        return false;
    value = GetFirstValueForCommandLineOption("debugallocator");
    return true;
}

void PrintToConsole(const char* text)
{
    ConsolePrintf("%s", text);
}

// The smallest power-of-two alignment of at least 16, less one; 0 when no such value fits.
inline size_t AlignmentMask(size_t align)
{
    if (align <= 16)
        return 15;
    if (align > (size_t(1) << 63))
        return 0;
    return std::bit_ceil(align) - 1;
}

// True when size plus the alignment and the allocators' headers would pass 2^64 - 1.
bool CheckOverflow(size_t size, size_t& align, int options)
{
    size_t mask = AlignmentMask(align);
    if (mask == 0 || mask + 65537 > ~size)
    {
        bool mayFail = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
        DebugStringToFile("Overflow in memory allocator.", "", __LINE__, mayFail ? kLogModeWarning : (kLogModeError | kLogModeBreak));
        return true;
    }
    align = mask + 1;
    return false;
}

void ReportMissingAllocator(MemLabelId label, int options)
{
    char message[128];
    snprintf(message, sizeof(message), "Could not allocate memory: memory label %d has no allocator.", static_cast<int>(label.identifier));
    bool mayFail = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
    DebugStringToFile(message, "", __LINE__, mayFail ? kLogModeWarning : kLogModeError);
}
}

MemoryManager& MemoryManagerInstance()
{
    alignas(MemoryManager) static unsigned char storage[sizeof(MemoryManager)];
    static MemoryManager* instance = new (storage) MemoryManager();
    return *instance;
}

MemoryManager::MemoryManager()
{
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i] = static_cast<uintptr_t>(i + 1);
    m_BootstrapAllocator = CreateInArena<IphoneNewLabelAllocator>();
    m_BootstrapArenaUsed = m_ArenaUsed;
    MapAllLabelsTo(m_BootstrapAllocator);
}

template <typename T, typename... Args>
T* MemoryManager::CreateInArena(Args&&... args)
{
    size_t offset = (m_ArenaUsed + alignof(T) - 1) & ~(alignof(T) - 1);
    if (offset + sizeof(T) > kArenaSize)
    {
        PrintToConsole("Memory manager: the static arena is too small for the allocators.\n");
        abort();
    }
    m_ArenaUsed = offset + sizeof(T);
    return new (m_Arena + offset) T(static_cast<Args&&>(args)...);
}

void MemoryManager::MapAllLabelsTo(BaseAllocator* allocator)
{
    for (LabelEntry& entry : m_Labels)
        entry = LabelEntry{allocator, 0};
}

void MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount >= kMaxAllocators)
    {
        PrintToConsole("Memory manager: too many allocators.\n");
        abort();
    }
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::InstallAllocators()
{
    const char* debugValue = nullptr;
    if (FindDebugAllocatorOption(debugValue))
    {
        int mode = 2;
        if (debugValue && debugValue[0] == '0')
            mode = 0;
        else if (debugValue && debugValue[0] == '1')
            mode = 1;
        BaseAllocator* debug = CreateInArena<DebugAllocator>("ALLOC_DEBUG", mode);
        AddAllocator(debug);
        MapAllLabelsTo(debug);
        m_SingleAllocator = true;
        return;
    }

    const size_t blockSize = GetPhysicalMemoryMB() < 2048 ? 256 * 1024 : 1024 * 1024;
    BaseAllocator* defaultAllocator = CreateInArena<DefaultAllocator>("ALLOC_DEFAULT");
    BaseAllocator* tempJob = CreateInArena<ThreadsafeLinearAllocator>(blockSize, kLinearAllocatorBlockCount, true, "ALLOC_TEMP_JOB");
    BaseAllocator* backgroundJob = CreateInArena<ThreadsafeLinearAllocator>(blockSize, kLinearAllocatorBlockCount, false, "ALLOC_TEMP_BACKGROUND_JOB");
    BaseAllocator* newDelete = CreateInArena<IphoneNewLabelAllocator>();
    BaseAllocator* gameObject = CreateInArena<DefaultAllocator>("ALLOC_GAMEOBJECT");
    BaseAllocator* gfx = CreateInArena<DefaultAllocator>("ALLOC_GFX");
    for (BaseAllocator* allocator : {defaultAllocator, tempJob, backgroundJob, newDelete, gameObject, gfx})
        AddAllocator(allocator);

    MapAllLabelsTo(defaultAllocator);
    m_Labels[kMemTempJobAllocId].allocator = tempJob;
    m_Labels[kMemTempBackgroundJobAllocId].allocator = backgroundJob;
    m_Labels[kMemNewDeleteId].allocator = newDelete;
    m_Labels[kMemBaseObjectId].allocator = gameObject;
    for (MemLabelIdentifier id : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        m_Labels[id].allocator = gfx;
    m_Labels[kMemBootstrapId].allocator = m_BootstrapAllocator;
}

bool MemoryManager::IsMainThread() const
{
    return m_HasMainThread && pthread_equal(m_MainThread, pthread_self());
}

// ---------------------------------------------------------------------------------------
// Allocation

void* MemoryManager::Allocate(size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (CheckOverflow(size, align, options))
        return nullptr;
    if (!m_Initialized.load(std::memory_order_acquire))
        return m_BootstrapAllocator->Allocate(size, align);

    if (label.identifier == kMemTempAllocId)
    {
        if (void* ptr = m_PerThreadAllocator ? m_PerThreadAllocator->Allocate(size, align) : nullptr)
            return ptr;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (!allocator)
    {
        ReportMissingAllocator(label, options);
        return nullptr;
    }
    void* ptr = allocator->Allocate(size, align);
    if (!ptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, align, label, line, file);
    return ptr;
}

void* MemoryManager::ReallocateAcrossAllocators(BaseAllocator* allocator, void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (allocator->Contains(ptr))
    {
        void* result = allocator->Reallocate(ptr, size, align);
        if (!result && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, align, label, line, file);
        return result;
    }
    // The block moved between allocators: a new block under the label, then the old one
    // freed by its owner. A failed allocation leaves the old block untouched.
    void* result = Allocate(size, align, label, options, file, line);
    if (!result)
        return nullptr;
    BaseAllocator* owner = GetAllocatorContainingPtr(ptr);
    size_t oldSize = owner ? owner->GetPtrSize(ptr) : 0;
    memcpy(result, ptr, oldSize < size ? oldSize : size);
    DeallocateUnknown(ptr);
    return result;
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (CheckOverflow(size, align, options))
        return nullptr;
    if (!m_Initialized.load(std::memory_order_acquire))
        return m_BootstrapAllocator->Reallocate(ptr, size, align);

    if (label.identifier == kMemTempAllocId)
    {
        if (void* result = m_PerThreadAllocator ? m_PerThreadAllocator->Reallocate(ptr, size, align) : nullptr)
            return result;
        label = kMemTempOverflow;
    }
    else if (label.identifier == kMemTempJobAllocId || label.identifier == kMemTempBackgroundJobAllocId)
    {
        if (void* result = GetAllocator(label)->Reallocate(ptr, size, align))
            return result;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (!allocator)
    {
        ReportMissingAllocator(label, options);
        return nullptr;
    }
    return ReallocateAcrossAllocators(allocator, ptr, size, align, label, options, file, line);
}

void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    if (!m_Initialized.load(std::memory_order_acquire))
    {
        DeallocateUnknown(ptr);
        return;
    }
    if (label.identifier == kMemTempAllocId)
    {
        if (m_PerThreadAllocator && m_PerThreadAllocator->TryDeallocate(ptr))
            return;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (!allocator || !allocator->TryDeallocate(ptr))
        DeallocateUnknown(ptr);
}

void MemoryManager::DeallocateUnknown(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(ptr))
        owner->Deallocate(ptr);
    else if (m_Initialized.load(std::memory_order_acquire))
        free(ptr);
}

// ---------------------------------------------------------------------------------------
// Lookups

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label)
{
    int32_t id = label.identifier;
    if (id >= 0 && id < kMemLabelCount)
        return m_SingleAllocator ? m_Allocators[0] : m_Labels[id].allocator;
    if (id < 0 || id - kFirstCustomMemLabel >= kMaxCustomAllocators)
        return nullptr;
    Mutex::AutoLock lock(m_CustomMutex);
    uintptr_t value = m_CustomAllocators[id - kFirstCustomMemLabel];
    return value <= static_cast<uintptr_t>(kMaxCustomAllocators) ? nullptr : reinterpret_cast<BaseAllocator*>(value);
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator && allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_BootstrapAllocator->Contains(ptr))
        return m_BootstrapAllocator;
    {
        Mutex::AutoLock lock(m_CustomMutex);
        for (uintptr_t value : m_CustomAllocators)
        {
            if (value <= static_cast<uintptr_t>(kMaxCustomAllocators))
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(value);
            if (allocator->Contains(ptr))
                return allocator;
        }
    }
    if (m_PerThreadAllocator && m_PerThreadAllocator->Contains(ptr))
        return m_PerThreadAllocator;
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocatorByIndex(int index)
{
    if (index < 0)
        return nullptr;
    if (index < m_AllocatorCount)
        return m_Allocators[index];
    index -= m_AllocatorCount;
    if (index >= kMaxCustomAllocators)
        return nullptr;
    Mutex::AutoLock lock(m_CustomMutex);
    uintptr_t value = m_CustomAllocators[index];
    return value <= static_cast<uintptr_t>(kMaxCustomAllocators) ? nullptr : reinterpret_cast<BaseAllocator*>(value);
}

MemLabelId MemoryManager::GetCorrespondingLabel(MemLabelId label) const
{
    int32_t id = label.identifier;
    if (id < 0 || id >= kMemLabelCount || m_Labels[id].substitute == 0)
        return label;
    return MemLabelId(m_Labels[id].substitute);
}

// ---------------------------------------------------------------------------------------
// Threads and frames

void MemoryManager::InitializeMainThread()
{
    if (!m_HasMainThread)
    {
        m_MainThread = pthread_self();
        m_HasMainThread = true;
    }
    if (!m_ThreadAllocatorsReady.load())
        ThreadInitialize(kMainThreadTempAllocatorSize);
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = IsMainThread();
    if (mainThread && !m_ThreadAllocatorsReady.load())
    {
        InstallAllocators();
        m_PerThreadAllocator = CreateInArena<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
        AddAllocator(m_PerThreadAllocator);
        m_Labels[kMemTempAllocId] = LabelEntry{m_PerThreadAllocator, kMemTempJobAllocId};
        m_Initialized.store(true, std::memory_order_release);
        m_ThreadAllocatorsReady.store(true);
    }
    if (m_SingleAllocator || !m_PerThreadAllocator || m_PerThreadAllocator->IsAssigned())
        return;

    void* storage = Allocate(sizeof(StackAllocator), 64, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (!storage)
        return;
    StackAllocator* stack = new (storage) StackAllocator(stackSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_PerThreadAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!IsMainThread() || !m_Initialized.load())
        return;

    // Shutdown. Each allocator leaves the list before it is destroyed, so that what it frees
    // on the way out is still found by the allocators installed before it.
    m_PerThreadAllocator = nullptr;
    m_Initialized.store(false, std::memory_order_release);
    while (m_AllocatorCount > 0)
    {
        BaseAllocator* allocator = m_Allocators[--m_AllocatorCount];
        m_Allocators[m_AllocatorCount] = nullptr;
        allocator->~BaseAllocator();
    }
    MapAllLabelsTo(m_BootstrapAllocator);
    m_SingleAllocator = false;
    // Allowed to start again: the destroyed allocators' storage is reused.
    m_ThreadAllocatorsReady.store(false);
    m_ArenaUsed = m_BootstrapArenaUsed;
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadFrameMaintenance()
{
    if (m_PerThreadAllocator)
        m_PerThreadAllocator->FrameMaintenance(false);
}

// ---------------------------------------------------------------------------------------
// Out of memory

void MemoryManager::OutOfMemoryError(size_t size, size_t align, MemLabelId label, int line, const char* file)
{
    static const char kShortText[] = "Could not allocate memory: System out of memory!\n";
    const uint32_t mode = kLogModeMemoryReport | kLogModeBreak | kLogModeError;

    char stackBuffer[512];
    char* heapBuffer = static_cast<char*>(Allocate(kOutOfMemoryBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer ? kOutOfMemoryBufferSize : sizeof(stackBuffer);

    int length = snprintf(buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happened at: Line:%d in %s\n",
        size, align, GetMemLabelName(label), line, file ? file : "");
    if (length < 0 || static_cast<size_t>(length) >= capacity)
    {
        PrintToConsole(kShortText);
        DebugStringToFile(kShortText, "", __LINE__, mode);
        if (heapBuffer)
            Deallocate(heapBuffer, kMemTempAlloc);
        return;
    }

    size_t used = static_cast<size_t>(length);
    static const char kOverview[] = "Memory overview\n\n";
    if (heapBuffer && capacity - used > sizeof(kOverview) - 1)
    {
        memcpy(buffer + used, kOverview, sizeof(kOverview));
        used += sizeof(kOverview) - 1;
        for (int i = 0; i < m_AllocatorCount + kMaxCustomAllocators; ++i)
        {
            BaseAllocator* allocator = GetAllocatorByIndex(i);
            if (!allocator)
                continue;
            char entry[512];
            int entryLength = snprintf(entry, sizeof(entry), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
            if (entryLength < 0 || entryLength > 255)
                continue;
            if (used + static_cast<size_t>(entryLength) >= capacity)
                break;
            memcpy(buffer + used, entry, static_cast<size_t>(entryLength) + 1);
            used += static_cast<size_t>(entryLength);
        }
    }
    PrintToConsole(buffer);
    DebugStringToFile(buffer, "", __LINE__, mode);
    if (heapBuffer)
        Deallocate(heapBuffer, kMemTempAlloc);
}
