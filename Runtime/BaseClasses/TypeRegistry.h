// The registry of native classes: collects each class's TypeRecord at start-up, indexes the
// records by ClassID and by name, numbers the class tree with dense runtime type indices (a
// class's subtree is one consecutive range) and runs the classes' start-up, post-start-up and
// shut-down callbacks in ClassID order. Created with the object registry; lookups take no lock
// once numbering is done, except for placeholders of unknown ClassIDs, which may be made at
// any time on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/dynamic_array.h"

class TypeRegistry
{
public:
    // The runtime table: count, then the record of each runtime type index.
    struct RuntimeTypeArray
    {
        uint32_t count;
        const TypeRecord* types[kMaxRuntimeTypeCount];
    };

    // Creates / destroys the process's registry (done by the object registry's start-up).
    static void Create();
    static void Destroy();
    static bool IsCreated();

    // Copies the template's record into its storage and indexes it. A ClassID that is already
    // registered is reported, the earlier class is kept and false is returned; the registry then
    // remembers that start-up must fail (see HasRegistrationFailed).
    static bool RegisterType(TypeRegistration& registration);
    static bool RegisterNonObjectType(int32_t classID, TypeRecord* storage, const char* name, const char* classNamespace);
    // Registers the types that component messages use as parameters ("int", "bool", ...).
    static bool RegisterMessageParameterTypes();

    // Numbers the classes, fills the runtime table and the attribute sets. False (with an error)
    // when a registration failed or there are more classes than the runtime table holds.
    static bool InitializeAllTypes();
    static bool HasRegistrationFailed();

    static const TypeRecord* FindTypeByClassID(int32_t classID);
    // The placeholder record of a ClassID no class registered; the same record on every request.
    static const TypeRecord* FindTypeOrPlaceholder(int32_t classID);
    static const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false);
    // Only mode 1 is case-insensitive.
    static const TypeRecord* FindTypeByName(const char* name, int mode);
    // Appends the class and its descendants in ascending runtime index.
    static void FindAllDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& out, bool concreteOnly);

    static const RuntimeTypeArray& GetRuntimeTypes();
    // The record of a runtime type index, null when out of range.
    static const TypeRecord* GetTypeByRuntimeIndex(RuntimeTypeIndex index);

    static void RunStartUpCallbacks();
    static void RunPostStartUpCallbacks();
    static void RunShutDownCallbacks(); // descending ClassID

    // Use Create and Destroy.
    TypeRegistry();
    ~TypeRegistry();

private:

    struct ClassCallbacks
    {
        int32_t classID;
        TypeCallback onStartUp;
        TypeCallback onPostStartUp;
        TypeCallback onShutDown;
    };

    static TypeRegistry* s_Instance;

    RuntimeTypeArray m_RuntimeTypes;
    dynamic_array<ClassCallbacks> m_Callbacks; // sorted by ClassID
    core::hash_map<const char*, TypeRecord*, core::CStringHash, core::CStringEqual> m_NameIndex;
    core::hash_map<int32_t, TypeRecord*> m_ClassIDIndex;
    core::hash_map<int32_t, TypeRecord*> m_Placeholders;
    ReadWriteSpinLock m_PlaceholderLock;
    bool m_RegistrationFailed;
};
