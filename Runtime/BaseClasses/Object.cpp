#include "Runtime/BaseClasses/Object.h"

#include <algorithm>
#include <new>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/MemoryPool.h"

struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback callback;
    int32_t referenceCount;
};
static_assert(sizeof(ObjectEventEntry) == 32);

namespace
{
using InstanceIDToObjectMap = core::hash_map<InstanceID, Object*>;
using ObjectSet = core::hash_set<Object*, core::PointerHash>;

constexpr size_t kInitialInstanceIDBuckets = 65536;

struct ObjectRegistry
{
    InstanceIDToObjectMap idMap{kInitialInstanceIDBuckets, kMemBaseObject};
    ObjectSet* typeSets = nullptr; // one per runtime type index
};

ObjectRegistry* s_Registry = nullptr;
Mutex s_ObjectMutex;
int64_t s_InstanceIDCounter = -10;
uint32_t s_CallRestrictionFlags = 0;
uint8_t s_WorldPlaying = 1;

void InitializeRegistryCallback(void*)
{
    Object::InitializeRegistry();
}
void CleanupRegistryCallback(void*)
{
    Object::CleanupRegistry();
}
StaticInitRegistration s_ObjectRegistryStatic(&InitializeRegistryCallback, &CleanupRegistryCallback, 0);

ObjectSet* TypeSetOf(RuntimeTypeIndex index)
{
    return index < kMaxRuntimeTypeCount ? &s_Registry->typeSets[index] : nullptr;
}

// Event entries come from a fixed-size pool; used on the main thread only.
struct ObjectEventPool
{
    MemoryPool pool;
    explicit ObjectEventPool(MemLabelId label) : pool(label, sizeof(ObjectEventEntry), 4096) {}
};
RuntimeStatic<ObjectEventPool> s_EventPool(kMemManager, alignof(ObjectEventPool), "BaseClasses", "EventManager");

ObjectEventEntry* AllocateEventEntry()
{
    return static_cast<ObjectEventEntry*>(s_EventPool->pool.Allocate());
}

void ReleaseEventEntry(ObjectEventEntry* entry)
{
    if (AtomicDecrement(&entry->referenceCount) == 0)
        s_EventPool->pool.Deallocate(entry);
}
} // namespace

TypeRegistration Object::s_TypeRegistration = {
    MakeTypeRecordImage(nullptr, "Object", "", 0, static_cast<int32_t>(sizeof(Object)), kTypeAbstract), &Object::s_TypeRecord,
    nullptr, nullptr, nullptr};
TypeRecord Object::s_TypeRecord =
    MakeTypeRecordImage(nullptr, "Object", "", 0, static_cast<int32_t>(sizeof(Object)), kTypeAbstract);

ObjectFactory Object::GetFactory()
{
    return &objectdetail::Produce<Object, true>;
}

Object::Object(MemLabelId label, CreationMode mode)
    : m_InstanceID(kInstanceIDNone)
    , m_Bits((static_cast<uint32_t>(label.identifier) & kLabelMask) | (kUnassignedTypeIndex << kTypeIndexShift))
    , m_EventList(nullptr)
{
    (void)mode;
}

Object::~Object()
{
    // Normally released by RemoveFromRegistry; an object that never was registered may still
    // hold entries.
    if (m_EventList != nullptr)
        ReleaseEventList(this);
    // Normally detached by RemoveFromRegistry; an unregistered object still lets go of its wrapper.
    if (m_ScriptingObject.HasTarget())
        Object::SetCachedScriptingObject(nullptr);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    if (object != nullptr)
    {
        ReleaseScriptingGCHandle(m_ScriptingObject);
        m_ScriptingObject = AcquireStrongScriptingGCHandle(object);
        return;
    }
    if (!m_ScriptingObject.HasTarget())
        return;
    SetCachedPtrOnScriptingWrapper(GetScriptingGCHandleTarget(m_ScriptingObject), nullptr);
    ReleaseScriptingGCHandle(m_ScriptingObject);
}

ScriptingObjectPtr Object::GetCachedScriptingObject() const
{
    return GetScriptingGCHandleTarget(m_ScriptingObject);
}

void Object::SetHideFlags(uint32_t flags)
{
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

const char* Object::GetClassName() const
{
    const TypeRecord* type = TypeRegistry::GetTypeByRuntimeIndex(GetRuntimeTypeIndex());
    return type != nullptr ? type->className : "";
}

void Object::SetRuntimeTypeIndex(RuntimeTypeIndex index)
{
    const uint32_t stored = index < kMaxRuntimeTypeCount ? index : kUnassignedTypeIndex;
    m_Bits = (m_Bits & ~(kTypeIndexMask << kTypeIndexShift)) | (stored << kTypeIndexShift);
}

void Object::SetTypeIndexFromRecord()
{
    SetRuntimeTypeIndex(GetTypeRecord()->runtimeTypeIndex);
}

// --- Registry ---

void Object::InitializeRegistry()
{
    if (s_Registry != nullptr)
        return;
    TypeRegistry::Create();
    s_Registry = DAVOR_NEW(ObjectRegistry, kMemBaseObject)();
    s_Registry->typeSets = static_cast<ObjectSet*>(DAVOR_MALLOC(kMemBaseObject, sizeof(ObjectSet) * kMaxRuntimeTypeCount));
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        new (&s_Registry->typeSets[i]) ObjectSet(kMemHashMap);
    RegisterObjectClass<Object>("Core");
}

void Object::CleanupRegistry()
{
    if (s_Registry == nullptr)
        return;
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        s_Registry->typeSets[i].~ObjectSet();
    DAVOR_FREE(kMemBaseObject, s_Registry->typeSets);
    DAVOR_DELETE(s_Registry, kMemBaseObject);
    s_Registry = nullptr;
    TypeRegistry::Destroy();
}

bool Object::IsRegistryInitialized()
{
    return s_Registry != nullptr;
}

void LockObjectRegistry()
{
    s_ObjectMutex.Lock();
}

void UnlockObjectRegistry()
{
    s_ObjectMutex.Unlock();
}

InstanceID Object::ReserveInstanceID()
{
    return static_cast<InstanceID>(AtomicAdd(&s_InstanceIDCounter, -2));
}

void Object::AssignNewInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    AssignNewInstanceIDLockHeld(object);
}

void Object::AssignNewInstanceIDLockHeld(Object* object)
{
    object->m_InstanceID = ReserveInstanceID();
    object->SetTypeIndexFromRecord();
    AddToRegistry(object);
}

void Object::AddToRegistry(Object* object)
{
    if (s_Registry == nullptr)
    {
        ErrorString("Objects cannot be registered before the object registry exists.");
        return;
    }
    auto inserted = s_Registry->idMap.insert(object->m_InstanceID, object);
    if (!inserted.second)
    {
        // Registering over the other object would make it unreachable and let this object's
        // removal erase the other's entry.
        if (inserted.first->second != object)
            ErrorString(FormatString("Instance ID %d is already registered to another object.", object->m_InstanceID));
        return;
    }
    if (ObjectSet* set = TypeSetOf(object->GetRuntimeTypeIndex()))
        set->insert(object);
}

void Object::AddToRegistryLocked(Object* object)
{
    ObjectRegistryLock lock;
    AddToRegistry(object);
}

void Object::RegisterWithType(Object* object)
{
    object->SetTypeIndexFromRecord();
    AddToRegistry(object);
}

void Object::RemoveFromRegistry(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        InvokeEvent(object, kObjectEventDestroyed);
        ReleaseEventList(object);
    }

    if (s_Registry != nullptr)
    {
        auto found = s_Registry->idMap.find(object->m_InstanceID);
        if (found != s_Registry->idMap.end() && found->second == object)
        {
            s_Registry->idMap.erase(found);
            if (ObjectSet* set = TypeSetOf(object->GetRuntimeTypeIndex()))
                set->erase(object);
        }
    }

    object->CleanupBeforeDelete();
    object->m_InstanceID = kInstanceIDNone;
    // Scripts must see the wrapper as destroyed from here on, with or without a script manager:
    // a wrapper left pointing at freed memory would be read by the next internal call.
    if (object->m_ScriptingObject.HasTarget())
        object->SetCachedScriptingObject(nullptr);
}

Object* Object::FindRegisteredObject(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    ObjectRegistryLock lock;
    return FindRegisteredObjectLockHeld(id);
}

namespace
{
Object::PersistentObjectLoader* s_PersistentObjectLoader = nullptr;
}

size_t Object::GetLiveObjectCount()
{
    ObjectRegistryLock lock;
    return s_Registry != nullptr ? s_Registry->idMap.size() : 0;
}

void Object::SetPersistentObjectLoader(PersistentObjectLoader* loader)
{
    s_PersistentObjectLoader = loader;
}

Object* Object::FindOrLoadObject(InstanceID id)
{
    Object* object = FindRegisteredObject(id);
    if (object == nullptr && id > 0 && s_PersistentObjectLoader != nullptr)
        object = s_PersistentObjectLoader(id);
    return object;
}

Object* Object::FindRegisteredObjectLockHeld(InstanceID id)
{
    if (s_Registry == nullptr)
        return nullptr;
    auto found = s_Registry->idMap.find(id);
    return found != s_Registry->idMap.end() ? found->second : nullptr;
}

void Object::DropLoadedInstanceIDs(InstanceID* ids, size_t count)
{
    ObjectRegistryLock lock;
    for (size_t i = 0; i < count; ++i)
    {
        if (ids[i] != kInstanceIDNone && FindRegisteredObjectLockHeld(ids[i]) != nullptr)
            ids[i] = kInstanceIDNone;
    }
}

namespace
{
// Visits the registered objects of a class and its descendants, in ascending runtime type
// index and bucket order. The loading thread registers objects while the main thread searches,
// so the walk holds the object mutex.
template <typename Visit>
void VisitObjectsOfType(const TypeRecord* type, Visit visit)
{
    if (type == nullptr || s_Registry == nullptr)
        return;
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    TypeRegistry::FindAllDerivedTypes(type, types, false);
    ObjectRegistryLock lock;
    for (const TypeRecord* derived : types)
    {
        if (ObjectSet* set = TypeSetOf(derived->runtimeTypeIndex))
        {
            for (auto entry : *set)
                visit(entry.first);
        }
    }
}
} // namespace

void Object::FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sort)
{
    const size_t first = out.size();
    VisitObjectsOfType(type, [&out](Object* object) { out.push_back(object); });
    if (sort)
        std::sort(out.begin() + first, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindInstanceIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sort)
{
    const size_t first = out.size();
    VisitObjectsOfType(type, [&out](Object* object) { out.push_back(object->GetInstanceID()); });
    if (sort)
        std::sort(out.begin() + first, out.end());
}

// --- Creation and deletion ---

Object* Object::CreateByType(const TypeRecord* target, const TypeRecord* type, InstanceID id, MemLabelId label,
                             CreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (id != kInstanceIDNone)
    {
        object->m_InstanceID = id;
        object->SetTypeIndexFromRecord();
        if (mode == CreationMode::RegistryLocked)
            AddToRegistry(object);
        else if (mode == CreationMode::Default)
            AddToRegistryLocked(object);
    }
    else if (mode == CreationMode::RegistryLocked)
    {
        AssignNewInstanceIDLockHeld(object);
    }
    else
    {
        AssignNewInstanceID(object);
    }

    if (target == nullptr || object->IsDerivedFrom(target))
        return object;

    object->Reset();
    DeleteObjectImmediately(object);
    return nullptr;
}

void DeleteObjectImmediately(Object* object)
{
    Object::DeleteRegisteredObject(object);
}

void Object::DeleteRegisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    ObjectRegistryLock lock;
    DeleteObjectLockHeld(object);
}

void Object::DeleteObjectLockHeld(Object* object)
{
    if (object == nullptr)
        return;
    RemoveFromRegistry(object);
    DestroyUnregisteredObject(object);
}

void Object::DeleteObjectWithInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return;
    ObjectRegistryLock lock;
    DeleteObjectLockHeld(FindRegisteredObjectLockHeld(id));
}

void Object::DestroyUnregisteredObject(Object* object)
{
    if (object == nullptr)
        return;
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    DAVOR_FREE(label, object);
}

// --- Events ---

void Object::AddEvent(Object* object, ObjectEventCallback callback, void* userData)
{
    ObjectEventEntry* entry = AllocateEventEntry();
    entry->userData = userData;
    entry->callback = callback;
    entry->referenceCount = 1;
    entry->next = object->m_EventList;
    object->m_EventList = entry;
}

void Object::RemoveEvent(Object* object, ObjectEventCallback callback, void* userData)
{
    for (ObjectEventEntry** link = &object->m_EventList; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            ReleaseEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEvent(const Object* object, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(Object* object, int32_t kind)
{
    if (object->m_EventList == nullptr)
        return;
    // The walk runs over a snapshot: a callback may unlink entries, and an unlinked entry still
    // has to be visited once to drop the walk's reference (it is skipped, then freed).
    size_t count = 0;
    for (ObjectEventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
        ++count;
    dynamic_array<ObjectEventEntry*> snapshot(kMemTempAlloc);
    snapshot.reserve(count);
    for (ObjectEventEntry* entry = object->m_EventList; entry != nullptr; entry = entry->next)
    {
        AtomicIncrement(&entry->referenceCount);
        snapshot.push_back(entry);
    }
    for (ObjectEventEntry* entry : snapshot)
    {
        if (AtomicLoad(&entry->referenceCount) > 1)
            entry->callback(entry->userData, object, kind);
        ReleaseEventEntry(entry);
    }
}

void Object::ReleaseEventList(Object* object)
{
    ObjectEventEntry* entry = object->m_EventList;
    object->m_EventList = nullptr;
    while (entry != nullptr)
    {
        ObjectEventEntry* next = entry->next;
        ReleaseEventEntry(entry);
        entry = next;
    }
}

// --- Process-wide flags ---

uint32_t GetCallRestrictionFlags()
{
    return s_CallRestrictionFlags;
}

uint32_t SetCallRestrictionFlags(uint32_t flags)
{
    const uint32_t previous = s_CallRestrictionFlags;
    s_CallRestrictionFlags = flags;
    return previous;
}

bool IsWorldPlaying()
{
    return s_WorldPlaying != 0;
}

// --- Registration ---

bool RegisterObjectClassTemplate(TypeRegistration& registration, ObjectFactory factory, const char* module,
                                 TypeCallback onStartUp, TypeCallback onPostStartUp, TypeCallback onShutDown,
                                 const TypeAttribute* attributes, size_t attributeCount)
{
    registration.image.factory = factory;
    registration.image.module = module;
    registration.image.attributes = attributes;
    registration.image.attributeCount = attributeCount;
    registration.onStartUp = onStartUp;
    registration.onPostStartUp = onPostStartUp;
    registration.onShutDown = onShutDown;
    return TypeRegistry::RegisterType(registration);
}
