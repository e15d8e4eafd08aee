#include "Runtime/PreloadManager/LoadOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/IntegrationQueue.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

LoadOperation::LoadOperation(MemLabelId label)
    : PreloadManagerOperation(label)
    , m_InstanceIDs(label)
    , m_KeepOrder(true)
    , m_Name(kMemString)
    , m_IDQueue(DAVOR_NEW(IntegrationQueue<InstanceID>, kMemSerialization)(kMemSerialization))
{
}

LoadOperation::~LoadOperation()
{
    FreeIntegrationQueue();
}

void LoadOperation::FreeIntegrationQueue()
{
    if (m_IDQueue == nullptr)
        return;
    DAVOR_DELETE(m_IDQueue, kMemSerialization);
    m_IDQueue = nullptr;
}

void LoadOperation::SetupProgress(LoadProgress& progress, float total)
{
    progress.output = GetProgressStorage();
    progress.scale = 0.9f;
    progress.total = total;
    progress.done = 0.0f;
    m_RoutedTypes[0] = TypeRegistry::FindTypeByName("AnimationClip");
    m_RoutedTypes[1] = TypeRegistry::FindTypeByName("Texture");
    m_RoutedTypes[2] = TypeRegistry::FindTypeByName("AudioClip");
    m_RoutedTypes[3] = TypeRegistry::FindTypeByName("Mesh");
    progress.listeners.push_back(LoadProgress::Listener{&LoadOperation::RouteLoadedObject, this});
}

void LoadOperation::RouteLoadedObject(Object& object, void* userData)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(userData);
    for (const TypeRecord* type : operation.m_RoutedTypes)
    {
        if (type != nullptr && object.IsDerivedFrom(type))
        {
            operation.m_IDQueue->Push(object.GetInstanceID());
            return;
        }
    }
}

void LoadOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    LoadProgress progress;
    SetupProgress(progress, static_cast<float>(m_InstanceIDs.size()));
    manager.LoadObjectsByInstanceID(m_InstanceIDs.data(), m_InstanceIDs.size(), &progress, !m_KeepOrder);
    manager.QueuePendingForIntegration(*m_IDQueue);
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::DrainIntegrationQueue(int budgetMs)
{
    if (m_IDQueue == nullptr)
        return true;
    PersistentManager& manager = GetPersistentManager();
    const uint64_t start = GetPreloadTicks();
    while (static_cast<int64_t>((GetPreloadTicks() - start) / 1000000u) < budgetMs)
    {
        InstanceID* next = m_IDQueue->Peek();
        if (next == nullptr)
            break;
        // Never wait for the preload thread: try again next step.
        if (!manager.TryLockIntegration())
            return false;
        InstanceID id = *next;
        m_IDQueue->Pop();
        manager.TakePendingAndAwake(id);
    }
    return m_IDQueue->IsEmpty();
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    return DrainIntegrationQueue(budgetMs);
}

void LoadOperation::IntegrateMainThread()
{
    FreeIntegrationQueue();
}

LoadResourceOperation* CreateLoadResourceOperation(const char* path)
{
    LoadResourceOperation* operation = DAVOR_NEW(LoadResourceOperation, kMemFile)(kMemFile);
    if (const ResourceManager* resources = GetResourceManagerPtr())
    {
        const bool all = path == nullptr || path[0] == '\0';
        ResourceManager::Range range = all ? resources->GetAll() : resources->GetPathRange(path);
        for (const ResourceContainerEntry* entry = range.first; entry != range.second; ++entry)
            resources->CollectDependencies(entry->second.GetInstanceID(), operation->GetInstanceIDs());
    }
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
