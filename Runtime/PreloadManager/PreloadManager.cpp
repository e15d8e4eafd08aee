#include "Runtime/PreloadManager/PreloadManager.h"

#include <algorithm>
#include <ctime>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;

float TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<float>(static_cast<double>(ticks) / 1e6);
}

int64_t WholeMillisecondsSince(uint64_t start)
{
    return static_cast<int64_t>((GetPreloadTicks() - start) / 1000000u);
}
}

uint64_t GetPreloadTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

PreloadManager::PreloadManager()
    : m_QueuedOperations(kMemDynamicArray)
    , m_IntegratingOperations(kMemDynamicArray)
{
    m_Thread.SetName("DavorPreload");
    m_Thread.SetPriority(kThreadPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        operation->Retain();
        m_QueuedOperations.push_back(operation);
    }
    m_WorkSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    Mutex::AutoLock lock(m_QueueLock);
    return !m_QueuedOperations.empty() || !m_IntegratingOperations.empty();
}

void PreloadManager::StartThreadIfNeeded(int flags)
{
    if (m_Thread.IsRunning() || (flags & kIntegrateStopping) != 0)
        return;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_QueuedOperations.empty())
            return;
    }
    // 0 or absent leaves the stack to the platform, which then maps the priority to a
    // quality-of-service class.
    uint32_t stackSize = BootConfig::Parameter<uint32_t>("preload-manager-thread-stack-size", 0)();
    m_ScriptDomain = ScriptRuntime::IsInitialized() ? ScriptRuntime::GetCurrentDomain() : nullptr;
    m_Thread.SetTempAllocatorSize(kThreadTempAllocatorSize);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, stackSize, 1);
}

void* PreloadManager::ThreadEntry(void* userData)
{
    static_cast<PreloadManager*>(userData)->ThreadLoop();
    return nullptr;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    Mutex::AutoLock lock(m_QueueLock);
    if (m_QueuedOperations.empty())
        return nullptr;
    size_t best = 0;
    for (size_t i = 1; i < m_QueuedOperations.size(); ++i)
    {
        if (m_QueuedOperations[i]->GetPriority() > m_QueuedOperations[best]->GetPriority())
            best = i;
    }
    PreloadManagerOperation* operation = m_QueuedOperations[best];
    m_QueuedOperations.erase(m_QueuedOperations.begin() + best);
    m_IntegratingOperations.push_back(operation);
    return operation;
}

void PreloadManager::ThreadLoop()
{
    // Loads create script objects: the collector must know this thread.
    bool attached = m_ScriptDomain != nullptr;
    if (attached)
        ScriptRuntime::AttachThread(m_ScriptDomain);
    m_ScriptDomain = nullptr;

    for (;;)
    {
        m_WorkSemaphore.Wait();
        if (m_Thread.IsQuitSignaled())
            break;

        PreloadManagerOperation* operation = TakeNextOperation();
        if (operation != nullptr)
        {
            operation->m_StartTime = GetPreloadTicks();
            operation->Perform();
            operation->m_PerformTime = GetPreloadTicks() - operation->m_StartTime;
            bool allowsOverlap = operation->AllowsOverlap();
            operation->PublishState(PreloadManagerOperation::kPerformed);
            if (!allowsOverlap)
                m_IntegrationSemaphore.Wait();
        }

        MemoryManagerInstance().ThreadFrameMaintenance();
    }

    if (attached)
        ScriptRuntime::DetachThread();
}

bool PreloadManager::IntegrateStep(int flags, int budgetMs)
{
    StartThreadIfNeeded(flags);

    PreloadManagerOperation* operation;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_IntegratingOperations.empty())
            return false;
        operation = m_IntegratingOperations[0];
    }

    // Read before draining: an operation the thread finishes during the drain may still push
    // objects, so it completes only in a later step after another drain.
    int32_t state = operation->GetState();

    uint64_t sliceStart = GetPreloadTicks();
    bool integrated = operation->IntegrateTimeSliced(budgetMs);
    operation->m_TimeSlicedIntegrationTime += GetPreloadTicks() - sliceStart;
    if (!integrated)
        return false;

    bool allowActivation = operation->GetAllowSceneActivation();
    bool force = (flags & (kIntegrateStopping | kIntegrateForceComplete)) != 0;
    if (state != PreloadManagerOperation::kPerformed || !(force || allowActivation))
        return false;

    uint64_t completeStart = GetPreloadTicks();
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_IntegratingOperations.erase(m_IntegratingOperations.begin());
    }
    operation->IntegrateMainThread();
    if (!operation->AllowsOverlap())
        m_IntegrationSemaphore.Signal();
    uint64_t now = GetPreloadTicks();
    operation->ReportLoadTimes(TicksToMilliseconds(operation->m_PerformTime),
                               TicksToMilliseconds(now - completeStart),
                               TicksToMilliseconds(operation->m_TimeSlicedIntegrationTime),
                               TicksToMilliseconds(now - operation->m_StartTime));
    operation->PublishState(PreloadManagerOperation::kDone);
    operation->InvokeCompletionEvent();
    operation->Release();
    return true;
}

int PreloadManager::GetIntegrationBudgetMs(int32_t threadPriority)
{
    static const int kBudgets[] = {2, 4, 10, 4, 50};
    if (threadPriority < 0 || threadPriority >= static_cast<int32_t>(sizeof(kBudgets) / sizeof(kBudgets[0])))
        return 4;
    return kBudgets[threadPriority];
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueLock);
        for (PreloadManagerOperation* operation : m_QueuedOperations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegratingOperations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllOperations();
        return;
    }

    int budget = GetIntegrationBudgetMs(m_Thread.GetPriority());
    uint64_t start = GetPreloadTicks();
    int remaining = budget;
    while (IntegrateStep(0, remaining))
    {
        int64_t left = budget - WholeMillisecondsSince(start);
        if (left <= 0)
            break;
        remaining = static_cast<int>(left);
    }
}

void PreloadManager::WaitForAllOperations()
{
    int32_t previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kAboveNormalPriority);
    while (HasPendingOperations())
    {
        IntegrateStep(kIntegrateForceComplete, 16);
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_QueueLock);
            integrating = !m_IntegratingOperations.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        IntegrateStep(kIntegrateStopping, kUnlimitedBudgetMs);
        Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit(false);
    m_WorkSemaphore.Reset();

    Mutex::AutoLock lock(m_QueueLock);
    for (PreloadManagerOperation* operation : m_QueuedOperations)
    {
        operation->ClearCompletionCallback();
        operation->Release();
    }
    m_QueuedOperations.clear();
    m_ScriptDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = DAVOR_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    DAVOR_DELETE(s_PreloadManager, kMemManager);
    s_PreloadManager = nullptr;
}

void UpdatePreloadingStep()
{
    // Nothing can be queued before the manager exists, so frames without loads create nothing.
    if (PreloadManager* manager = GetPreloadManagerPtr())
        manager->UpdatePreloading();
}

void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly)
{
    struct Entry
    {
        int32_t notScript;
        int32_t fileIndex;
        int64_t localIdentifier;
        InstanceID id;
    };
    PersistentManager& manager = GetPersistentManager();
    const TypeRecord* scriptType = TypeRegistry::FindTypeByName("MonoScript");
    dynamic_array<Entry> entries(kMemTempAlloc);
    entries.reserve(ids.size());
    for (InstanceID id : ids)
    {
        GlobalObjectKey key;
        manager.InstanceIDToKey(id, key);
        const TypeRecord* type = manager.GetStoredClass(id);
        bool isScript = scriptType != nullptr && type == scriptType;
        if (scriptsOnly && !isScript)
            continue;
        entries.push_back(Entry{isScript ? 0 : 1, key.serializedFileIndex, key.localIdentifierInFile, id});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.notScript != b.notScript)
            return a.notScript < b.notScript;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifier < b.localIdentifier;
    });
    ids.resize_uninitialized(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        ids[i] = entries[i].id;
}
