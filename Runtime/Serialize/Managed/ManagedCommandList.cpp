#include "Runtime/Serialize/Managed/ManagedCommandList.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Serialize/Managed/ManagedFieldHandlers.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/Managed/ManagedScriptClasses.h"
#include "Runtime/Utilities/Format.h"

using ScriptRuntime::ScriptClass;
using ScriptRuntime::ScriptField;

ManagedCommandList::ManagedCommandList() : commands(kMemDynamicArray) {}

// ---- Registry --------------------------------------------------------------------------------
namespace
{
// Frees the tables it still holds at static clean-up.
struct TableRegistry
{
    dynamic_array<ManagedTransferTable*> tables{kMemSerialization};
    ~TableRegistry()
    {
        for (ManagedTransferTable* table : tables)
            if (table != nullptr)
                DAVOR_DELETE(table, kMemSerialization);
    }
};

dynamic_array<ManagedTransferTable*>& Registry()
{
    static TableRegistry s_Registry;
    return s_Registry.tables;
}

dynamic_array<ManagedCommandListBuilder>& Builders()
{
    static dynamic_array<ManagedCommandListBuilder> s_Builders(kMemSerialization);
    return s_Builders;
}
} // namespace

void SetManagedTransferTable(uint8_t kind, ManagedTransferTable* table)
{
    dynamic_array<ManagedTransferTable*>& registry = Registry();
    if (kind >= registry.size())
        registry.resize(static_cast<size_t>(kind) + 1, nullptr);
    if (registry[kind] != nullptr && registry[kind] != table)
        DAVOR_DELETE(registry[kind], kMemSerialization);
    registry[kind] = table;
}

ManagedTransferTable* GetManagedTransferTable(uint8_t kind)
{
    dynamic_array<ManagedTransferTable*>& registry = Registry();
    return kind < registry.size() ? registry[kind] : nullptr;
}

namespace
{
// Set once the five tables exist, so transfers on several threads read the registry unlocked.
std::atomic<bool> s_TablesReady{false};
Mutex s_TablesMutex;
} // namespace

bool HasManagedTransferTables()
{
    return s_TablesReady.load(std::memory_order_acquire);
}

void EnsureManagedTransferTables()
{
    if (HasManagedTransferTables())
        return;
    Mutex::AutoLock lock(s_TablesMutex);
    if (!HasManagedTransferTables())
        CreateManagedTransferTables();
}

void CreateManagedTransferTables()
{
    static const uint8_t kOrder[] = {kManagedBinaryRead, kManagedBinaryWrite, kManagedTypeTreeBuild, kManagedInstanceIDRemap,
                                     kManagedConvertingRead};
    for (uint8_t kind : kOrder)
    {
        ManagedTransferTable* table = GetManagedTransferTable(kind);
        if (table == nullptr)
            table = DAVOR_NEW(ManagedTransferTable, kMemSerialization)();
        table->entries.set_memory_label(kMemSerialization);
        FillManagedTransferTable(kind, *table);
        SetManagedTransferTable(kind, table);
    }
    s_TablesReady.store(true, std::memory_order_release);
}

void CleanupManagedTransferTables()
{
    dynamic_array<ManagedTransferTable*>& registry = Registry();
    for (ManagedTransferTable*& table : registry)
    {
        if (table != nullptr)
            DAVOR_DELETE(table, kMemSerialization);
        table = nullptr;
    }
    registry.clear();
    s_TablesReady.store(false, std::memory_order_release);
}

// ---- Field selection -------------------------------------------------------------------------
core::string GetManagedFieldFullName(const ManagedFieldDescription& description)
{
    const ScriptClass* owner = description.declaringClass;
    const char* nameSpace = owner != nullptr ? owner->nameSpace : "";
    const char* className = owner != nullptr ? owner->name : "";
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return FormatString("%s::%s.%s", nameSpace, className, description.name);
    return FormatString("%s.%s", className, description.name);
}

namespace
{
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldAccessPublic = 0x6;
constexpr uint32_t kFieldStaticBit = 0x10;
constexpr uint32_t kFieldReadOnlyBit = 0x20;
constexpr uint32_t kFieldNotSerializedBit = 0x80;
constexpr uint32_t kFixedBufferMetaFlag = 0x8000000;

// The script asset of the class that declares the refused field. The scripting manager's script
// list belongs to the main thread, so other threads log without a context.
InstanceID FindDepthWarningContext(const ScriptClass* declaringClass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || declaringClass == nullptr || !CurrentThreadIsMainThread())
        return kInstanceIDNone;
    for (const PPtr<MonoScript>& pointer : manager->GetScripts())
    {
        // Only scripts already in memory: a warning does not load assets.
        Object* object = Object::FindRegisteredObject(pointer.GetInstanceID());
        if (object == nullptr || !object->Is<MonoScript>())
            continue;
        MonoScript* script = static_cast<MonoScript*>(object);
        if (reinterpret_cast<const ScriptClass*>(script->GetClass()) == declaringClass)
            return script->GetInstanceID();
    }
    return kInstanceIDNone;
}

void ReportDepthLimit(const ManagedFieldDescription& description)
{
    core::string hierarchy;
    int32_t line = kManagedSerializationDepthLimit + 1;
    for (const ManagedFieldDescription* at = &description; at != nullptr; at = at->parent)
        hierarchy += FormatString("%i: %s\n", line--, GetManagedFieldFullName(*at).c_str());
    WarningStringObjectID(FormatString("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in "
                                       "one or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                                       kManagedSerializationDepthLimit, GetManagedFieldFullName(description).c_str(), hierarchy.c_str()),
                           FindDepthWarningContext(description.declaringClass));
}
} // namespace

bool IsManagedFieldSerialized(ManagedCommandList& list, ScriptClass* declaringClass, int32_t depth, ManagedFieldDescription& description)
{
    description.metaFlags = 0;
    const uint32_t attributes = description.fieldAttributes;
    if ((attributes & (kFieldStaticBit | kFieldReadOnlyBit | kFieldNotSerializedBit)) != 0)
        return false;
    ScriptClass* fieldClass = description.fieldClass;
    if (IsManagedDictionaryClass(fieldClass))
        return false;
    if (description.typeCode == ScriptRuntime::kTypeClass)
    {
        if (IsManagedDelegateClass(fieldClass))
            return false;
        if (fieldClass == declaringClass && !DerivesFromEngineObject(declaringClass))
            return false;
    }
    if (depth > kManagedSerializationDepthLimit &&
        (description.typeCode == ScriptRuntime::kTypeClass || description.typeCode == ScriptRuntime::kTypeSZArray ||
         IsManagedListClass(fieldClass)))
    {
        if (!list.depthReported)
        {
            ReportDepthLimit(description);
            list.depthReported = true;
        }
        return false;
    }
    if (description.name == nullptr || std::strchr(description.name, '.') != nullptr)
        return false;
    if ((attributes & kFieldAccessMask) == kFieldAccessPublic)
        return true;
    if (HasEngineAttribute(declaringClass, "SerializePrivateVariables"))
        return true;
    // Marked by the class builder, or carrying the engine's attribute.
    return (attributes & ScriptRuntime::kFieldSerialized) != 0 || FieldHasEngineAttribute(description.field, "SerializeField");
}

namespace
{
// Classes of images the scripting manager has not loaded as script assemblies are not stored.
// Without a scripting manager that has loaded any (tools, tests) every image counts.
bool IsInLoadedScriptAssembly(const ScriptClass* klass)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || !manager->HasAssemblyImages())
        return true;
    // The class registered into its image, so this finds that image rather than making one.
    const ScriptRuntime::Image* image = ScriptRuntime::GetOrCreateImage(klass->image);
    return manager->GetAssemblyIndex(image) >= 0;
}
} // namespace

bool IsSerializableManagedClass(const ScriptClass* klass)
{
    if (klass == nullptr || !klass->Is(ScriptRuntime::kClassSerializable))
        return false;
    if (klass->Is(ScriptRuntime::kClassAbstract) || klass->Is(ScriptRuntime::kClassInterface))
        return false;
    return !IsCoreLibraryClass(klass) && IsInLoadedScriptAssembly(klass);
}

const ManagedTransferEntry* FindManagedTransferEntry(const ManagedTransferTable& table, ScriptClass* klass, const ScriptField* field,
                                                     const ScriptClass* declaringClass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->Is(ScriptRuntime::kClassEnum))
    {
        ScriptClass* underlying = GetEnumUnderlyingClass(klass);
        if (underlying == nullptr || underlying->kind == ScriptRuntime::kTypeI8 || underlying->kind == ScriptRuntime::kTypeU8)
        {
            ErrorString(FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                     underlying != nullptr ? underlying->name : klass->name, field != nullptr ? field->name : "",
                                     declaringClass != nullptr ? declaringClass->name : ""));
            return nullptr;
        }
        klass = underlying;
    }
    for (const ManagedTransferEntry& entry : table.entries)
        if (entry.klass == klass)
            return &entry;
    if (klass->kind == ScriptRuntime::kTypeClass && DerivesFromEngineObject(klass))
        return &table.referenceEntry;
    return nullptr;
}

// ---- Building --------------------------------------------------------------------------------
namespace
{
void AddCallbackCommand(const ManagedBuildContext& context, ManagedCommandList& list, const char* methodName, bool before)
{
    const ScriptRuntime::ScriptMethod* method = ScriptRuntime::FindMethod(context.klass, methodName, 0);
    if (method == nullptr || context.table->callbackHandler == nullptr)
        return;
    ManagedFieldCommand command;
    command.handler = context.table->callbackHandler;
    command.method = method;
    command.beforeSerialize = before ? 1 : 0;
    command.afterDeserialize = before ? 0 : 1;
    list.commands.push_back(command);
}

ManagedFieldCommand MakeFieldCommand(const ManagedFieldDescription& description)
{
    ManagedFieldCommand command;
    command.field = description.field;
    command.fieldName = description.name;
    command.typeClassName = description.fieldClass->name;
    command.typeClass = description.fieldClass;
    command.typeCode = description.typeCode;
    command.fieldOffset = static_cast<int32_t>(description.field->offset);
    command.metaFlags = description.metaFlags;
    command.valueClass = description.fieldClass;
    command.valueTypeCode = description.typeCode;
    command.isValueType = description.fieldClass->IsValueType() ? 1 : 0;
    return command;
}

// Builds the nested class into its own list; false when nothing is to be added for it.
bool BuildNestedList(const ManagedBuildContext& context, const ManagedFieldDescription& description, ScriptClass* nestedClass,
                     ManagedCommandList& outer, ManagedCommandList& nested)
{
    ManagedBuildContext nestedContext = context;
    nestedContext.klass = nestedClass;
    nestedContext.depth = context.depth + 1;
    nested.depthReported = outer.depthReported;
    bool reported = nested.depthReported;
    BuildManagedCommandList(nestedContext, nested, reported, false, &description);
    outer.depthReported = outer.depthReported || reported || nested.depthReported;
    return !(GetManagedKeyVariant(context.key) == kManagedVariantReferencesOnly && nested.commands.empty());
}

void AddManagedFieldCommands(const ManagedBuildContext& context, const ManagedFieldDescription& description, ManagedCommandList& list)
{
    const ManagedTransferTable& table = *context.table;
    const bool referencesOnly = GetManagedKeyVariant(context.key) == kManagedVariantReferencesOnly;
    ScriptClass* fieldClass = description.fieldClass;

    if (fieldClass->Is(ScriptRuntime::kClassArray) || IsManagedListClass(fieldClass))
    {
        ScriptClass* element = fieldClass->elementClass;
        if (element == nullptr)
            return;
        ManagedFieldCommand command = MakeFieldCommand(description);
        command.handler = table.arrayWrapper;
        command.valueClass = element;
        command.valueTypeCode = element->kind;
        const ManagedTransferEntry* entry = FindManagedTransferEntry(table, element, description.field, description.declaringClass);
        if (entry != nullptr && entry->arrayHandler != nullptr)
        {
            if (referencesOnly && entry->mayHoldReferences == 0)
                return;
            command.metaFlags |= entry->extraMetaFlags;
            command.elementArrayHandler = entry->arrayHandler;
            command.valueType = entry->valueType;
            list.commands.push_back(command);
            return;
        }
        if ((element->kind == ScriptRuntime::kTypeValueType || element->kind == ScriptRuntime::kTypeClass) &&
            IsSerializableManagedClass(element))
        {
            ManagedCommandList nested;
            if (!BuildNestedList(context, description, element, list, nested))
                return;
            command.elementArrayHandler = table.nestedEntry.arrayHandler;
            command.elementClassName = element->name;
            command.subCommandCount = static_cast<int32_t>(nested.commands.size());
            list.commands.push_back(command);
            for (const ManagedFieldCommand& sub : nested.commands)
                list.commands.push_back(sub);
        }
        return;
    }

    // A fixed-size buffer inside a struct: the entry of exactly its element class, in both variants.
    if (description.typeCode == ScriptRuntime::kTypeValueType && description.parent != nullptr &&
        HasFixedBufferAttribute(description.field))
    {
        if (ScriptClass* element = GetFixedBufferElementClass(fieldClass))
        {
            for (const ManagedTransferEntry& candidate : table.entries)
                if (candidate.klass == element && candidate.fixedBufferHandler != nullptr)
                {
                    ManagedFieldCommand command = MakeFieldCommand(description);
                    command.handler = candidate.fixedBufferHandler;
                    command.metaFlags |= candidate.extraMetaFlags | kFixedBufferMetaFlag;
                    command.valueType = candidate.valueType;
                    list.commands.push_back(command);
                    break;
                }
            return;
        }
    }

    const ManagedTransferEntry* entry = FindManagedTransferEntry(table, fieldClass, description.field, description.declaringClass);
    if (entry != nullptr && entry->valueHandler != nullptr)
    {
        if (referencesOnly && entry->mayHoldReferences == 0)
            return;
        ManagedFieldCommand command = MakeFieldCommand(description);
        command.handler = entry->valueHandler;
        command.metaFlags |= entry->extraMetaFlags;
        command.valueType = entry->valueType;
        list.commands.push_back(command);
        return;
    }
    const bool exposedReference = description.typeCode == ScriptRuntime::kTypeGenericInst && std::strcmp(fieldClass->name, "ExposedReference`1") == 0;
    if ((description.typeCode == ScriptRuntime::kTypeValueType || description.typeCode == ScriptRuntime::kTypeClass || exposedReference) &&
        IsSerializableManagedClass(fieldClass))
    {
        ManagedCommandList nested;
        if (!BuildNestedList(context, description, fieldClass, list, nested))
            return;
        ManagedFieldCommand command = MakeFieldCommand(description);
        command.handler = table.nestedEntry.valueHandler;
        command.subCommandCount = static_cast<int32_t>(nested.commands.size());
        list.commands.push_back(command);
        for (const ManagedFieldCommand& sub : nested.commands)
            list.commands.push_back(sub);
    }
}

bool StopsBaseWalk(const ScriptClass* base)
{
    return base == nullptr || IsEngineClass(base, "MonoBehaviour") || IsEngineClass(base, "ScriptableObject") ||
           IsEngineClass(base, "Object") || IsManagedDictionaryClass(base) || base == ScriptRuntime::ClassOf<ScriptRuntime::Object>();
}
} // namespace

void BuildManagedCommandList(const ManagedBuildContext& context, ManagedCommandList& list, bool& depthReported, bool asBaseClass,
                             const ManagedFieldDescription* parent)
{
    ScriptClass* klass = context.klass;
    if (klass == nullptr || context.table == nullptr)
        return;
    list.depthReported = list.depthReported || depthReported;
    const bool callbacks = !asBaseClass && ImplementsSerializationCallbackReceiver(klass);
    if (callbacks)
        AddCallbackCommand(context, list, "OnBeforeSerialize", true);

    if (!StopsBaseWalk(klass->parent))
    {
        ManagedBuildContext baseContext = context;
        baseContext.klass = klass->parent;
        BuildManagedCommandList(baseContext, list, depthReported, true, nullptr);
    }

    for (const ScriptField* field : klass->fields)
    {
        ManagedFieldDescription description;
        description.field = field;
        description.fieldClass = field->type.GetClass();
        if (description.fieldClass == nullptr)
            continue;
        description.typeCode = description.fieldClass->kind;
        description.fieldAttributes = field->attributes;
        description.name = field->name;
        description.key = context.key;
        description.depth = context.depth;
        description.declaringClass = klass;
        description.parent = parent;
        if (IsManagedFieldSerialized(list, klass, context.depth, description))
            AddManagedFieldCommands(context, description, list);
    }

    if (callbacks)
        AddCallbackCommand(context, list, "OnAfterDeserialize", false);
    depthReported = depthReported || list.depthReported;
}

// ---- Cache -------------------------------------------------------------------------------------
void AddManagedCommandListForKey(ManagedCommandListKey key, ScriptClass* klass, ManagedCommandListCache& cache, bool& depthReported)
{
    if (cache.count >= ManagedCommandListCache::kMaxSlots)
    {
        ErrorString("Too many script field command lists for one class.");
        return;
    }
    ManagedCommandListCache::Slot& slot = cache.slots[cache.count++];
    slot.key = key;
    ManagedBuildContext context;
    context.klass = klass;
    context.startClass = klass;
    context.key = key;
    context.table = GetManagedTransferTable(GetManagedKeyKind(key));
    bool reported = depthReported;
    BuildManagedCommandList(context, slot.list, reported, false, nullptr);
    depthReported = depthReported || reported || slot.list.depthReported;
}

const ManagedCommandList* GetManagedCommandList(ManagedCommandListCacheSlot* cacheSlot, ScriptClass* klass, ManagedCommandListKey key,
                                                bool& depthReported)
{
    if (cacheSlot == nullptr)
        return nullptr;
    ManagedCommandListCache* cache = cacheSlot->load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        ManagedCommandListCache* built = DAVOR_NEW(ManagedCommandListCache, kMemMono)();
        static const ManagedCommandListKey kKeys[] = {
            MakeManagedCommandListKey(kManagedBinaryRead, kManagedVariantNormal),
            MakeManagedCommandListKey(kManagedBinaryWrite, kManagedVariantNormal),
            MakeManagedCommandListKey(kManagedTypeTreeBuild, kManagedVariantNormal),
            MakeManagedCommandListKey(kManagedInstanceIDRemap, kManagedVariantReferencesOnly),
            MakeManagedCommandListKey(kManagedConvertingRead, kManagedVariantNormal)};
        for (ManagedCommandListKey builtKey : kKeys)
            AddManagedCommandListForKey(builtKey, klass, *built, depthReported);
        for (ManagedCommandListBuilder builder : Builders())
            builder(klass, *built, depthReported);
        ManagedCommandListCache* expected = nullptr;
        if (cacheSlot->compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            cache = built;
        else
        {
            DAVOR_DELETE(built, kMemMono);
            cache = expected;
        }
    }
    for (int32_t i = 0; i < cache->count; ++i)
        if (cache->slots[i].key == key)
            return &cache->slots[i].list;
    return nullptr;
}

void DestroyManagedCommandListCache(ManagedCommandListCacheSlot& cacheSlot)
{
    ManagedCommandListCache* cache = cacheSlot.exchange(nullptr, std::memory_order_acq_rel);
    if (cache != nullptr)
        DAVOR_DELETE(cache, kMemMono);
}

void AddManagedCommandListBuilder(ManagedCommandListBuilder builder)
{
    dynamic_array<ManagedCommandListBuilder>& builders = Builders();
    if (builder == nullptr || std::find(builders.begin(), builders.end(), builder) != builders.end())
        return;
    builders.push_back(builder);
    std::sort(builders.begin(), builders.end(),
              [](ManagedCommandListBuilder a, ManagedCommandListBuilder b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
}

void RemoveManagedCommandListBuilder(ManagedCommandListBuilder builder)
{
    dynamic_array<ManagedCommandListBuilder>& builders = Builders();
    auto it = std::find(builders.begin(), builders.end(), builder);
    if (it != builders.end())
        builders.erase(it);
}
