#include "Runtime/Misc/UnusedAssetCollector.h"

#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/Misc/BatchDeleteThread.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint32_t kTypeIndexMask = (1u << 29) - 1u;
constexpr uint32_t kMarkedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
constexpr uint32_t kRootBit = 1u << 31;
// Hide flag that keeps an object even when nothing references it.
constexpr uint32_t kHideFlagDontUnload = 32;
// Remap options of the reference walk (what classes leave out of a collection walk).
constexpr uint32_t kCollectorTransferOptions = 0x2002000u;
constexpr int32_t kNotCandidate = -1;
// Objects loaded while a run marks make it start over; after this many tries it deletes nothing.
constexpr int kMaxCollectionAttempts = 3;

Mutex s_CollectorMutex;

struct GarbageCollectorEntry
{
    Object* object;
    uint32_t packed;
};
} // namespace

struct GarbageCollectorState
{
    dynamic_array<GarbageCollectorEntry> entries{kMemTempAlloc};
    dynamic_array<uint32_t> roots{kMemDynamicArray};
    int32_t rootCounter = 0;
    core::hash_map<InstanceID, int32_t> indexMap{kMemTempAlloc};
    size_t startCount = 0;
    bool scanScriptReferences = false;
    bool keepRuntimeObjects = false;
};

namespace
{
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorMarker& marker) : m_Marker(marker) {}
    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        MarkInstanceIDReachable(oldID, m_Marker);
        return oldID;
    }

private:
    GarbageCollectorMarker& m_Marker;
};
} // namespace

struct GarbageCollectorMarker
{
    explicit GarbageCollectorMarker(GarbageCollectorState& collectorState)
        : state(collectorState), transfer(kCollectorTransferOptions, false), collector(*this)
    {
        transfer.SetGenerateIDFunctor(&collector);
        markStack.reserve(collectorState.entries.size());
    }

    GarbageCollectorState& state;
    // The script runtime's walk of what script code reaches; null when script references are
    // not scanned.
    ScriptingLivenessState* scriptScan = nullptr;
    dynamic_array<uint32_t> markStack{kMemTempAlloc};
    uint32_t processedRoots = 0;
    InstanceIDRemapTransfer transfer;
    GenericSlowGarbageCollector collector;
};

namespace
{
// Marked when reached, never walked.
bool IsLeaf(const GarbageCollectorEntry& entry)
{
    return NoReferencesToScanAttribute.HasTypeIndex(entry.packed & kTypeIndexMask);
}

bool IsScriptHost(const GarbageCollectorEntry& entry)
{
    return ManagedObjectHostAttribute.HasTypeIndex(entry.packed & kTypeIndexMask);
}

void MarkEntry(GarbageCollectorState& state, uint32_t index, dynamic_array<uint32_t>& stack)
{
    GarbageCollectorEntry& entry = state.entries[index];
    entry.packed |= kMarkedBit;
    if (!IsLeaf(entry))
        stack.push_back(index);
}

void MarkRootID(GarbageCollectorState& state, InstanceID id)
{
    auto found = state.indexMap.find(id);
    if (found == state.indexMap.end() || found->second == kNotCandidate)
        return;
    if ((state.entries[found->second].packed & kMarkedBit) == 0)
        MarkEntry(state, static_cast<uint32_t>(found->second), state.roots);
}

void MarkObject(Object* object, GarbageCollectorMarker& marker)
{
    if (object != nullptr)
        MarkInstanceIDReachable(object->GetInstanceID(), marker);
}

// Script objects the scan reached keep their engine objects.
void MarkScriptObjectsReachable(ScriptingObjectPtr* objects, int32_t count, void* userData)
{
    GarbageCollectorMarker& marker = *static_cast<GarbageCollectorMarker*>(userData);
    for (int32_t i = 0; i < count; ++i)
        MarkInstanceIDReachable(GetInstanceIDFromScriptingWrapper(objects[i]), marker);
}

// A script component's script keeps what script code reaches from its instance and from its
// running coroutines; its serialized fields are not walked.
void MarkScriptComponentReferences(GarbageCollectorMarker& marker, MonoBehaviour& behaviour, bool persistent)
{
    if (persistent)
        MarkObject(behaviour.GetGameObjectPtr(), marker);
    MarkObject(behaviour.GetScript(), marker);
    ScriptingObjectPtr instance = GetOrCreateScriptingWrapper(&behaviour);
    if (instance == nullptr)
        instance = behaviour.GetInstance();
    ScriptingLivenessCalculateFromRoot(instance, marker.scriptScan);
    List<Coroutine>& coroutines = behaviour.GetActiveCoroutines();
    for (ListNode<Coroutine>* node = coroutines.begin_node(); node != coroutines.end_node(); node = node->GetNext())
        ScriptingLivenessCalculateFromRoot(node->GetData()->m_Enumerator.Resolve(), marker.scriptScan);
}

void MarkObjectReferences(GarbageCollectorMarker& marker, uint32_t index)
{
    const GarbageCollectorEntry entry = marker.state.entries[index];
    Object* object = entry.object;
    const bool persistent = (entry.packed & kPersistentBit) != 0;
    if (object->Is<GameObject>())
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        if (persistent)
            for (uint32_t i = 0; i < gameObject.GetComponentCount(); ++i)
                MarkObject(gameObject.GetComponentAtIndex(i), marker);
        return;
    }
    if (object->Is<Transform>())
    {
        Transform& transform = *static_cast<Transform*>(object);
        if (persistent)
            MarkObject(transform.GetGameObjectPtr(), marker);
        for (Transform* child : transform.GetChildrenInternal())
            MarkObject(child, marker);
        MarkObject(transform.GetParent(), marker);
        return;
    }
    if (marker.scriptScan != nullptr && IsObjectMonoBehaviour(object))
    {
        MarkScriptComponentReferences(marker, *static_cast<MonoBehaviour*>(object), persistent);
        return;
    }
    object->TransferRemap(marker.transfer);
}

ScriptingClassPtr FindEngineObjectClass()
{
    if (ScriptingClassPtr klass = FindScriptingClassInAssembly("DavorEngine.CoreModule.dll", "DavorEngine", "Object"))
        return klass;
    return FindScriptingClassInAssembly("DavorEngine.dll", "DavorEngine", "Object");
}

// Script hosts about to go let their script reference run what it needs first (script-only
// assets hear OnDisable when their script wants it).
void PrepareScriptHostsForDestroy(const dynamic_array<InstanceID>& hosts)
{
    for (InstanceID id : hosts)
    {
        Object* object = Object::FindRegisteredObject(id);
        IManagedObjectHost* host = GetManagedObjectHost(object);
        if (SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr)
            reference->PrepareForDestroy(*object);
    }
}

void FindLiveObjects(GarbageCollectorState& state)
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(Object::GetTypeStatic(), live);
    state.startCount = live.size();
    state.entries.clear();
    state.roots.clear();
    state.entries.reserve(live.size());
    for (Object* object : live)
    {
        uint32_t packed = object->GetRuntimeTypeIndex() & kTypeIndexMask;
        if (object->IsPersistent())
            packed |= kPersistentBit;
        if ((object->GetHideFlags() & kHideFlagDontUnload) != 0 || (state.keepRuntimeObjects && !object->IsPersistent()))
            packed |= kRootBit;
        state.entries.push_back(GarbageCollectorEntry{object, packed});
    }

    const TypeRecord* scriptComponent = TypeRegistry::FindTypeByName("MonoBehaviour");
    IAssetBundle* bundles = GetIAssetBundle();
    for (size_t i = 0; i < state.entries.size();)
    {
        GarbageCollectorEntry& entry = state.entries[i];
        Object* object = entry.object;
        bool remove = false;
        if (!object->IsPersistent() && (object->Is<GameObject>() || object->Is<Transform>()))
        {
            remove = true;
        }
        else if (!object->IsPersistent() && object->Is<Davor::Component>() &&
                 (scriptComponent == nullptr || !object->IsDerivedFrom(scriptComponent) ||
                  static_cast<Davor::Component*>(object)->GetGameObjectPtr() != nullptr))
        {
            MarkEntry(state, static_cast<uint32_t>(i), state.roots);
        }
        else if (bundles != nullptr && bundles->IsAssetBundleType(object->GetTypeRecord()))
        {
            remove = true;
        }
        else if ((entry.packed & kRootBit) != 0)
        {
            MarkEntry(state, static_cast<uint32_t>(i), state.roots);
        }
        if (remove)
        {
            entry = state.entries.back();
            state.entries.pop_back();
            continue;
        }
        ++i;
    }
}

void CreateObjectMapping(GarbageCollectorState& state)
{
    state.indexMap.clear();
    state.indexMap.reserve(state.entries.size() * 2);
    for (size_t i = 0; i < state.entries.size(); ++i)
        if ((state.entries[i].packed & kMarkedBit) == 0)
            state.indexMap.insert(state.entries[i].object->GetInstanceID(), static_cast<int32_t>(i));
}

void MarkObjects(GarbageCollectorState& state)
{
    for (int index = 0; index < 20; ++index)
        if (Object* manager = GetGlobalManager(index))
            MarkRootID(state, manager->GetInstanceID());
    // What asset loads of bundles in flight are handing out.
    if (IAssetBundle* bundles = GetIAssetBundle())
    {
        dynamic_array<InstanceID> loading(kMemTempAlloc);
        bundles->GetLoadingInstanceIDs(loading);
        for (InstanceID id : loading)
            MarkRootID(state, id);
    }

    GarbageCollectorMarker marker(state);
    // Without a script class of engine objects there is nothing to scan for, and script
    // components are walked by their fields instead.
    ScriptingClassPtr engineObjectClass = state.scanScriptReferences ? FindEngineObjectClass() : nullptr;
    // No cap on the reports: script objects of game objects and of destroyed objects are reached
    // too, so a cap of the candidate count could leave a reached asset unreported and unload it.
    if (engineObjectClass != nullptr)
        marker.scriptScan = ScriptingLivenessAllocate(engineObjectClass, std::numeric_limits<int32_t>::max(), &MarkScriptObjectsReachable, &marker,
                                                      nullptr, nullptr);
    state.rootCounter = static_cast<int32_t>(state.roots.size());
    GlobalCallbacks::Get().collectUnloadRoots.Invoke(marker);
    if (marker.scriptScan != nullptr)
        ScriptingLivenessCalculateFromStatics(marker.scriptScan);
    for (;;)
    {
        int32_t root = __atomic_sub_fetch(&state.rootCounter, 1, __ATOMIC_SEQ_CST);
        if (root >= 0)
        {
            MarkObjectReferences(marker, state.roots[static_cast<size_t>(root)]);
            ++marker.processedRoots;
        }
        while (!marker.markStack.empty())
        {
            uint32_t index = marker.markStack.back();
            marker.markStack.pop_back();
            MarkObjectReferences(marker, index);
        }
        if (root < 0)
            break;
    }
    if (marker.scriptScan != nullptr)
    {
        ScriptingLivenessFree(marker.scriptScan);
        marker.scriptScan = nullptr;
    }
}

double SecondsSince(uint64_t start)
{
    return static_cast<double>(GetPreloadTicks() - start) / 1e9;
}
} // namespace

void MarkInstanceIDReachable(InstanceID id, GarbageCollectorMarker& marker)
{
    if (id == 0)
        return;
    GarbageCollectorState& state = marker.state;
    auto found = state.indexMap.find(id);
    if (found == state.indexMap.end() || found->second == kNotCandidate)
        return;
    GarbageCollectorEntry& entry = state.entries[found->second];
    if ((entry.packed & kMarkedBit) != 0)
        return;
    MarkEntry(state, static_cast<uint32_t>(found->second), marker.markStack);
}

void LockGarbageCollector()
{
    s_CollectorMutex.Lock();
}

void UnlockGarbageCollector()
{
    s_CollectorMutex.Unlock();
}

void UnloadUnusedAssetsImmediate(bool scanScriptReferences, bool keepRuntimeObjects)
{
    Mutex::AutoLock lock(s_CollectorMutex);
    const uint64_t t0 = GetPreloadTicks();
    const size_t c0 = Object::GetLiveObjectCount();
    GarbageCollectorState state;
    state.scanScriptReferences = scanScriptReferences;
    state.keepRuntimeObjects = keepRuntimeObjects;

    double findSeconds = 0.0, mappingSeconds = 0.0, markSeconds = 0.0, deleteSeconds = 0.0;
    bool consistent = false;
    for (int attempt = 0; attempt < kMaxCollectionAttempts && !consistent; ++attempt)
    {
        uint64_t t = GetPreloadTicks();
        FindLiveObjects(state);
        findSeconds += SecondsSince(t);
        t = GetPreloadTicks();
        CreateObjectMapping(state);
        mappingSeconds += SecondsSince(t);
        t = GetPreloadTicks();
        MarkObjects(state);
        markSeconds += SecondsSince(t);
        // Objects that appeared while marking may reference candidates found unreached: deleting
        // now could leave them pointing at freed objects, so the search starts over.
        consistent = Object::GetLiveObjectCount() == state.startCount;
        if (!consistent)
            ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    }

    const uint64_t t7 = GetPreloadTicks();
    if (consistent)
    {
        dynamic_array<InstanceID> doomed(kMemTempAlloc), hosts(kMemTempAlloc);
        for (const GarbageCollectorEntry& entry : state.entries)
        {
            if ((entry.packed & kMarkedBit) != 0)
                continue;
            doomed.push_back(entry.object->GetInstanceID());
            if (IsScriptHost(entry))
                hosts.push_back(entry.object->GetInstanceID());
        }
        PrepareScriptHostsForDestroy(hosts);
        DeleteObjectsInBatches(doomed.data(), doomed.size());
    }
    deleteSeconds = SecondsSince(t7);

    const size_t c1 = Object::GetLiveObjectCount();
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", static_cast<int>(c0) - static_cast<int>(c1),
                  static_cast<int>(c1));
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  SecondsSince(t0) * 1000.0, findSeconds * 1000.0, mappingSeconds * 1000.0, markSeconds * 1000.0, deleteSeconds * 1000.0);
}
