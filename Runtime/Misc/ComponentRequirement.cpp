#include "Runtime/Misc/ComponentRequirement.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/ScriptingGenerated/ModuleRegistrations.h"

namespace
{
struct ComponentTables
{
    // One list per runtime type index: the class tree is numbered once, so an index names a class.
    dynamic_array<ComponentTypeList> required{kMemBaseObject};
    dynamic_array<ComponentTypeList> conflicting{kMemBaseObject};
    ComponentTypeList multipleAllowed{kMemBaseObject};
    bool built = false;

    void Clear()
    {
        required.clear_dealloc();
        conflicting.clear_dealloc();
        multipleAllowed.clear_dealloc();
        built = false;
    }
};

ComponentTables s_Tables;
StaticInitRegistration s_TablesStatics(nullptr, [](void*) { s_Tables.Clear(); });

const ComponentTypeList s_NoTypes{kMemBaseObject};

const TypeRecord* FindRegistered(const char* name)
{
    const TypeRecord* type = TypeRegistry::FindTypeByName(name);
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return nullptr;
    return type;
}

// The pair applies to the class and to every class derived from it; a pair naming a class this
// build does not have is dropped.
void AddPair(dynamic_array<ComponentTypeList>& table, const char* className, const char* otherName)
{
    const TypeRecord* type = FindRegistered(className);
    const TypeRecord* other = FindRegistered(otherName);
    if (type == nullptr || other == nullptr)
        return;
    dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
    TypeRegistry::FindAllDerivedTypes(type, derived, false);
    for (const TypeRecord* d : derived)
        if (d->runtimeTypeIndex < table.size())
            table[d->runtimeTypeIndex].push_back(other);
}

void AddDescription(const ModuleDescription* description)
{
    if (description == nullptr)
        return;
    for (uint64_t i = 0; i < description->pairCount; ++i)
        AddPair(s_Tables.required, description->pairs[i].className, description->pairs[i].requiredClassName);
}

// "Core" first, then every registered description in registration order ("Core" again is not
// read twice). Before the modules are registered, the build's module table stands in for the
// registry: the same descriptions in the same order.
void AddRequiredComponents()
{
    const ModuleDescription* core = &GetCoreModuleDescription();
    AddDescription(core);
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    if (registry.AreModulesInitialized())
    {
        for (const ModuleDescription* description : registry.GetModules())
            if (description != core)
                AddDescription(description);
        return;
    }
    for (int position = 1; position <= kModuleTableSize; ++position)
    {
        const ModuleDescription* description = GetModuleTableEntry(position)->description;
        if (description != core)
            AddDescription(description);
    }
}

void BuildTables()
{
    s_Tables.built = true;
    const uint32_t typeCount = TypeRegistry::GetRuntimeTypes().count;
    s_Tables.required.clear_dealloc();
    s_Tables.conflicting.clear_dealloc();
    s_Tables.multipleAllowed.clear_dealloc();
    s_Tables.required.resize_initialized(typeCount, ComponentTypeList(kMemBaseObject));
    s_Tables.conflicting.resize_initialized(typeCount, ComponentTypeList(kMemBaseObject));

    AddRequiredComponents();
#define DAVOR_CONFLICTING_COMPONENT(Class, Conflicting) AddPair(s_Tables.conflicting, Class, Conflicting);
#define DAVOR_MULTIPLE_COMPONENT(Class)                 \
    if (const TypeRecord* type = FindRegistered(Class)) \
        s_Tables.multipleAllowed.push_back(type);
#include "Runtime/Misc/ComponentRequirementList.h"
}

const ComponentTypeList& FindInTable(const dynamic_array<ComponentTypeList>& table, const TypeRecord* type)
{
    if (!s_Tables.built)
        BuildTables();
    if (type == nullptr || type->runtimeTypeIndex >= table.size())
        return s_NoTypes;
    return table[type->runtimeTypeIndex];
}
} // namespace

const ComponentTypeList& FindRequiredComponents(const TypeRecord* type)
{
    return FindInTable(s_Tables.required, type);
}

const ComponentTypeList& FindConflictingComponents(const TypeRecord* type)
{
    return FindInTable(s_Tables.conflicting, type);
}

bool IsMultipleComponentAllowed(const TypeRecord* type)
{
    if (!s_Tables.built)
        BuildTables();
    if (type == nullptr)
        return false;
    for (const TypeRecord* allowed : s_Tables.multipleAllowed)
        if (allowed == type)
            return true;
    return false;
}
