// Object: the base of every engine object (game objects, components, assets, managers). An
// object has an instance ID, the runtime type index of its class and the memory label it was
// allocated under; the object registry maps IDs to live objects and keeps the live objects of
// each class. See docs/architecture.md ("Objects") for declaring, registering, creating and
// finding classes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class InstanceIDRemapTransfer;
class TypeTreeBuildTransfer;
class ConvertingReadTransfer;

enum TypeFlags : uint32_t
{
    kTypeNoFlags = 0,
    kTypeAbstract = 1,
    kTypeFinal = 2,
};

// Kinds passed to an object's event callbacks.
enum ObjectEventKind : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventDestroyed = 2, // the object is being removed from the registry
    kObjectEventAnimatorClearBindings = 3,
};

using ObjectEventCallback = void (*)(void* userData, Object* object, int32_t kind);
struct ObjectEventEntry;

// Bits of the call-restriction word; callers set one for a scope and restore the saved word.
enum CallRestrictionFlags : uint32_t
{
    kDisallowImmediateDestruction = 1,
    kDisallowSendMessage = 4,
};

namespace objectdetail
{
template <typename T, bool Abstract>
Object* Produce(MemLabelId label, CreationMode mode);
}

// Inside the class body of every registered class. Gives the class its record storage
// (GetTypeStatic), its registration template and its GetTypeRecord.
#define DAVOR_DECLARE_OBJECT_CLASS(ClassName, BaseName)                                                  \
public:                                                                                                  \
    using Super = BaseName;                                                                              \
    static TypeRecord s_TypeRecord;                                                                      \
    static TypeRegistration s_TypeRegistration;                                                          \
    static ObjectFactory GetFactory();                                                                   \
    static const TypeRecord* GetTypeStatic() { return &s_TypeRecord; }                                  \
    const TypeRecord* GetTypeRecord() const override { return &s_TypeRecord; }                          \
                                                                                                         \
private:

// In the class's .cpp. QualifiedName names the class with its namespace; Flags are TypeFlags.
#define DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(QualifiedName, NameText, NamespaceText, ClassIDValue, Flags)             \
    TypeRegistration QualifiedName::s_TypeRegistration = {                                                       \
        ::MakeTypeRecordImage(QualifiedName::Super::GetTypeStatic(), NameText, NamespaceText, ClassIDValue,       \
                              static_cast<int32_t>(sizeof(QualifiedName)), Flags),                                \
        &QualifiedName::s_TypeRecord, nullptr, nullptr, nullptr};                                                 \
    TypeRecord QualifiedName::s_TypeRecord = ::MakeTypeRecordImage(                                               \
        QualifiedName::Super::GetTypeStatic(), NameText, NamespaceText, ClassIDValue,                             \
        static_cast<int32_t>(sizeof(QualifiedName)), Flags);                                                      \
    ObjectFactory QualifiedName::GetFactory()                                                                     \
    {                                                                                                             \
        return &::objectdetail::Produce<QualifiedName, ((Flags) & kTypeAbstract) != 0>;                           \
    }

#define DAVOR_IMPLEMENT_OBJECT_CLASS(ClassName, ClassIDValue, Flags) \
    DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(ClassName, #ClassName, "", ClassIDValue, Flags)
#define DAVOR_IMPLEMENT_OBJECT_CLASS_IN_NAMESPACE(Namespace, ClassName, ClassIDValue, Flags) \
    DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(Namespace::ClassName, #ClassName, #Namespace, ClassIDValue, Flags)

constexpr TypeRecord MakeTypeRecordImage(const TypeRecord* base, const char* name, const char* classNamespace,
                                         int32_t classID, int32_t size, uint32_t flags)
{
    return TypeRecord{base,
                      nullptr,
                      name,
                      classNamespace,
                      "undefined",
                      classID,
                      size,
                      kRuntimeTypeIndexUnassigned,
                      0,
                      (flags & kTypeAbstract) != 0,
                      (flags & kTypeFinal) != 0,
                      false,
                      false,
                      nullptr,
                      0};
}

class Object
{
public:
    static TypeRecord s_TypeRecord;
    static TypeRegistration s_TypeRegistration;
    static ObjectFactory GetFactory();
    static const TypeRecord* GetTypeStatic() { return &s_TypeRecord; }

    Object(MemLabelId label, CreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The defaults below are what most subclasses inherit.
    virtual ~Object();
    // Called by RemoveFromRegistry, after the ID left the registry and before the destructor.
    virtual void CleanupBeforeDelete() {}
    virtual void AwakeAfterLoad(AwakeMode mode) { (void)mode; }
    virtual void AwakeAfterLoadThreaded() {}
    virtual void CheckConsistency() {}
    // Sets the class's default field values.
    virtual void Reset() {}
    virtual void ResetWithScriptCallback() {}
    virtual const TypeRecord* GetTypeRecord() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    // Stores the low 7 bits of flags.
    virtual void SetHideFlags(uint32_t flags);
    virtual size_t GetRuntimeMemoryBytes() const { return 0; }
    // Objects that make their script object themselves (script components) answer true; the
    // bridge never makes a wrapper for them.
    virtual bool IsManagedObjectHost() const { return false; }
    // Non-null: holds the script object with a strong handle (an earlier one is released first).
    // Null: when a handle is held, the script object's native pointer is cleared and the handle
    // released, so scripts see the object as destroyed.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);

    // One per transfer visitor; a class first runs its base's transfer of the same kind, then
    // its own fields. Object has no fields.
    virtual void TransferWrite(BinaryWriteTransfer& transfer) { (void)transfer; }
    virtual void TransferRead(BinaryReadTransfer& transfer) { (void)transfer; }
    virtual void TransferRemap(InstanceIDRemapTransfer& transfer) { (void)transfer; }
    virtual void TransferTypeTree(TypeTreeBuildTransfer& transfer) { (void)transfer; }
    virtual void TransferConvertingRead(ConvertingReadTransfer& transfer) { (void)transfer; }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    RuntimeTypeIndex GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    MemLabelId GetMemoryLabel() const { return MemLabelId(static_cast<int32_t>(m_Bits & kLabelMask)); }
    // The class name through the runtime table ("" before the object has a type index).
    const char* GetClassName() const;

    bool IsDerivedFrom(const TypeRecord* type) const
    {
        return GetRuntimeTypeIndex() - type->runtimeTypeIndex < type->descendantCount;
    }
    template <typename T>
    bool Is() const
    {
        return IsDerivedFrom(T::GetTypeStatic());
    }

    uint32_t GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    // Objects with hide flag 4 are left out of scene-object collection and script searches.
    bool IsSkippedBySceneQueries() const { return (GetHideFlags() & 4u) != 0; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent) { SetBit(kPersistentBit, persistent); }
    // Scratch mark of hierarchy traversals.
    bool GetTemporaryMark() const { return (m_Bits & kTemporaryMarkBit) != 0; }
    void SetTemporaryMark(bool mark) { SetBit(kTemporaryMarkBit, mark); }

    void SetTypeIndexFromRecord();

    // The script object this object is tied to: the strong handle's stored pointer, a weak
    // handle's target (null once collected), or null.
    ScriptingObjectPtr GetCachedScriptingObject() const;
    bool HasCachedScriptingObject() const { return m_ScriptingObject.HasTarget(); }
    const ScriptingGCHandle& GetCachedScriptingObjectHandle() const { return m_ScriptingObject; }
    bool HasEvents() const { return m_EventList != nullptr; }

    // --- Registry (object mutex: LockObjectRegistry / UnlockObjectRegistry) ---

    // Created / destroyed as a runtime static; also creates and destroys the TypeRegistry and
    // registers Object's own record.
    static void InitializeRegistry();
    static void CleanupRegistry();
    static bool IsRegistryInitialized();

    // A new negative even ID from the process-wide counter; no object is involved.
    static InstanceID ReserveInstanceID();
    // New ID, type index from GetTypeRecord, then AddToRegistry (under the mutex / mutex held).
    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDLockHeld(Object* object);
    // Inserts (ID, object) into the map and the object into its type's set; mutex held.
    static void AddToRegistry(Object* object);
    static void AddToRegistryLocked(Object* object);
    // Sets the type index from GetTypeRecord, then AddToRegistry; mutex held.
    static void RegisterWithType(Object* object);
    // Runs the destroyed events, erases the object from the registry, CleanupBeforeDelete,
    // then clears the ID; mutex held.
    static void RemoveFromRegistry(Object* object);

    // The registered object of an ID, or null. Takes the object mutex (recursive, so callers
    // that hold it may call it too).
    static Object* FindRegisteredObject(InstanceID id);
    // The same without locking, for callers that hold the object mutex.
    static Object* FindRegisteredObjectLockHeld(InstanceID id);
    // Stored objects that are not live are produced through this loader (installed by the
    // persistent manager); null: IDs of no live object resolve to null.
    typedef Object* PersistentObjectLoader(InstanceID id);
    static void SetPersistentObjectLoader(PersistentObjectLoader* loader);
    // The live object of an ID, else for a positive ID the one the loader finds or reads.
    static Object* FindOrLoadObject(InstanceID id);
    // Number of registered objects (takes the object mutex).
    static size_t GetLiveObjectCount();
    // Sets to 0 every ID the registry holds, leaving the IDs that still need loading.
    static void DropLoadedInstanceIDs(InstanceID* ids, size_t count);

    // Appends every live object whose class is type or derives from it; with sort, ordered by
    // ascending instance ID. Takes the object mutex.
    static void FindObjectsOfType(const TypeRecord* type, dynamic_array<Object*>& out, bool sort = false);
    static void FindInstanceIDsOfType(const TypeRecord* type, dynamic_array<InstanceID>& out, bool sort = false);

    // --- Creation and deletion ---

    // Creates an object of class type, which must be target or derive from it. id 0 assigns a
    // new ID. Null when type is null, abstract, has no factory, or is not a target.
    static Object* CreateByType(const TypeRecord* target, const TypeRecord* type, InstanceID id = kInstanceIDNone,
                                MemLabelId label = kMemBaseObject, CreationMode mode = CreationMode::Default);
    // Removal, destructor and free (the mutex taken here / held by the caller). Null is ignored.
    static void DeleteRegisteredObject(Object* object);
    static void DeleteObjectLockHeld(Object* object);
    // Deletes the registered object of an ID, when there is one.
    static void DeleteObjectWithInstanceID(InstanceID id);
    // Destructor and free only, for objects already removed from the registry.
    static void DestroyUnregisteredObject(Object* object);

    // --- Events (main thread) ---

    // The latest added runs first.
    static void AddEvent(Object* object, ObjectEventCallback callback, void* userData);
    // Removes the first entry with that callback and user data; nothing when absent.
    static void RemoveEvent(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEvent(const Object* object, ObjectEventCallback callback, void* userData);
    // Calls every entry with the kind; entries removed by a callback before their turn are skipped.
    static void InvokeEvent(Object* object, int32_t kind);

    // The script side reads a native object's ID at this offset.
    static constexpr size_t GetOffsetOfInstanceIdMember() { return 8; }

protected:
    // Packed word: label (12 bits), temporary mark, hide flags (7), persistent, type index (11).
    static constexpr uint32_t kLabelMask = 0xFFFu;
    static constexpr uint32_t kTemporaryMarkBit = 1u << 12;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7Fu;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;
    static constexpr uint32_t kTypeIndexMask = 0x7FFu;
    static constexpr uint32_t kUnassignedTypeIndex = 0x7FFu;

private:
    void SetBit(uint32_t bit, bool on) { m_Bits = on ? (m_Bits | bit) : (m_Bits & ~bit); }
    void SetRuntimeTypeIndex(RuntimeTypeIndex index);
    static void ReleaseEventList(Object* object);

    InstanceID m_InstanceID;
    uint32_t m_Bits;
    ObjectEventEntry* m_EventList;

protected:
    // Hosts that keep their script object some other way (a weak handle) write it directly.
    ScriptingGCHandle m_ScriptingObject;
};

// The object mutex: guards the instance-ID map and the per-type sets.
void LockObjectRegistry();
void UnlockObjectRegistry();

class ObjectRegistryLock
{
public:
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// Removes a registered object and frees it. Null is ignored.
void DeleteObjectImmediately(Object* object);

uint32_t GetCallRestrictionFlags();
// Returns the previous word.
uint32_t SetCallRestrictionFlags(uint32_t flags);

// Always true in this player.
bool IsWorldPlaying();

namespace objectdetail
{
template <typename T, bool Abstract>
Object* Produce(MemLabelId label, CreationMode mode)
{
    if constexpr (Abstract)
    {
        (void)label;
        (void)mode;
        return nullptr;
    }
    else
    {
        return DAVOR_NEW(T, label)(label, mode);
    }
}
} // namespace objectdetail

// Registers class T under a module (its factory, module name, callbacks and attributes are
// filled in here). False when the class cannot be registered (duplicate ClassID).
template <typename T>
bool RegisterObjectClass(const char* module, TypeCallback onStartUp = nullptr, TypeCallback onPostStartUp = nullptr,
                         TypeCallback onShutDown = nullptr, const TypeAttribute* attributes = nullptr,
                         size_t attributeCount = 0);

bool RegisterObjectClassTemplate(TypeRegistration& registration, ObjectFactory factory, const char* module,
                                 TypeCallback onStartUp, TypeCallback onPostStartUp, TypeCallback onShutDown,
                                 const TypeAttribute* attributes, size_t attributeCount);

template <typename T>
bool RegisterObjectClass(const char* module, TypeCallback onStartUp, TypeCallback onPostStartUp,
                         TypeCallback onShutDown, const TypeAttribute* attributes, size_t attributeCount)
{
    return RegisterObjectClassTemplate(T::s_TypeRegistration, T::GetFactory(), module, onStartUp, onPostStartUp,
                                       onShutDown, attributes, attributeCount);
}
