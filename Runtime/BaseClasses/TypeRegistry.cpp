#include "Runtime/BaseClasses/TypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/Word.h"

namespace
{
TypeAttributeKind* s_FirstAttributeKind = nullptr;

constexpr const char* kUndefinedModule = "undefined";
constexpr const char* kPlaceholderName = "[UNREGISTERED]";

struct NonObjectTypeEntry
{
    int32_t classID;
    const char* name;
};

constexpr NonObjectTypeEntry kMessageParameterTypes[] = {
    {100000, "int"},
    {100001, "bool"},
    {100002, "float"},
    {100003, "MonoObject"},
    {100004, "Collision"},
    {100005, "Vector3f"},
    {100006, "RootMotionData"},
    {100007, "Collision2D"},
    {100008, "AudioMixerLiveUpdateFloat"},
    {100009, "AudioMixerLiveUpdateBool"},
    {100010, "Polygon2D"},
    {100011, "void"},
};
constexpr size_t kMessageParameterTypeCount = sizeof(kMessageParameterTypes) / sizeof(kMessageParameterTypes[0]);

TypeRecord s_MessageParameterTypeStorage[kMessageParameterTypeCount];

// One node of the class forest built while numbering.
struct TypeNode
{
    TypeRecord* record;
    int32_t firstChild;
    int32_t nextSibling;
};

class TypeForest
{
public:
    TypeForest() : m_Nodes(kMemTempAlloc), m_NodeOf(kMemTempAlloc) {}

    int32_t Insert(TypeRecord* record)
    {
        auto found = m_NodeOf.find(record);
        if (found != m_NodeOf.end())
            return found->second;
        int32_t baseNode = -1;
        if (record->base != nullptr)
            baseNode = Insert(const_cast<TypeRecord*>(record->base));
        const int32_t node = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.push_back(TypeNode{record, -1, -1});
        m_NodeOf.insert(record, node);
        if (baseNode >= 0)
            LinkChild(baseNode, node);
        return node;
    }

    // Pre-order numbers from the running total; returns the subtree size.
    uint32_t Number(int32_t node, uint32_t next)
    {
        TypeRecord* record = m_Nodes[node].record;
        record->runtimeTypeIndex = next;
        uint32_t size = 1;
        for (int32_t child = m_Nodes[node].firstChild; child >= 0; child = m_Nodes[child].nextSibling)
            size += Number(child, next + size);
        record->descendantCount = size;
        return size;
    }

    size_t Size() const { return m_Nodes.size(); }
    TypeRecord* RecordAt(size_t i) const { return m_Nodes[i].record; }

private:
    // Children stay in ascending name order whatever the registration order.
    void LinkChild(int32_t parent, int32_t child)
    {
        const char* name = m_Nodes[child].record->className;
        int32_t* link = &m_Nodes[parent].firstChild;
        while (*link >= 0 && std::strcmp(m_Nodes[*link].record->className, name) < 0)
            link = &m_Nodes[*link].nextSibling;
        m_Nodes[child].nextSibling = *link;
        *link = child;
    }

    dynamic_array<TypeNode> m_Nodes;
    core::hash_map<const TypeRecord*, int32_t, core::PointerHash> m_NodeOf;
};
} // namespace

TypeAttributeKind NoReferencesToScanAttribute("NoReferencesToScan");

TypeAttributeKind::TypeAttributeKind(const char* name) : m_Types{}, m_Name(name), m_Next(s_FirstAttributeKind)
{
    s_FirstAttributeKind = this;
}

TypeAttributeKind* TypeAttributeKind::GetFirstKind()
{
    return s_FirstAttributeKind;
}

void TypeAttributeKind::ClearTypes()
{
    std::memset(m_Types, 0, sizeof(m_Types));
}

const void* TypeRecord::FindAttributeValue(const TypeAttributeKind& kind) const
{
    for (size_t i = 0; i < attributeCount; ++i)
    {
        if (attributes[i].kind == &kind)
            return attributes[i].value;
    }
    return nullptr;
}

TypeRegistry* TypeRegistry::s_Instance = nullptr;

TypeRegistry::TypeRegistry()
    : m_Callbacks(kMemBaseObject)
    , m_NameIndex(kMemBaseObject)
    , m_ClassIDIndex(kMemBaseObject)
    , m_Placeholders(kMemBaseObject)
    , m_RegistrationFailed(false)
{
    m_RuntimeTypes.count = 0;
    std::fill(m_RuntimeTypes.types, m_RuntimeTypes.types + kMaxRuntimeTypeCount, nullptr);
}

TypeRegistry::~TypeRegistry()
{
    for (auto entry : m_Placeholders)
        DAVOR_DELETE(entry.second, kMemBaseObject);
}

void TypeRegistry::Create()
{
    if (s_Instance == nullptr)
        s_Instance = DAVOR_NEW(TypeRegistry, kMemBaseObject)();
}

void TypeRegistry::Destroy()
{
    DAVOR_DELETE(s_Instance, kMemBaseObject);
    s_Instance = nullptr;
}

bool TypeRegistry::IsCreated()
{
    return s_Instance != nullptr;
}

bool TypeRegistry::RegisterType(TypeRegistration& registration)
{
    if (s_Instance == nullptr)
    {
        ErrorString(FormatString("Class %s was registered before the type registry exists.", registration.image.className));
        return false;
    }
    TypeRegistry& self = *s_Instance;
    const TypeRecord& image = registration.image;
    auto existing = self.m_ClassIDIndex.find(image.classID);
    if (existing != self.m_ClassIDIndex.end())
    {
        // Replacing the earlier class would leave its instances and references resolving to the
        // wrong class; keep it and fail the start-up instead.
        ErrorString(FormatString("ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                                 image.classID, image.className, existing->second->className));
        self.m_RegistrationFailed = true;
        return false;
    }

    TypeRecord* storage = registration.storage;
    *storage = image;
    storage->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    storage->descendantCount = 0;
    self.m_ClassIDIndex.insert(storage->classID, storage);

    if (registration.onStartUp != nullptr || registration.onPostStartUp != nullptr || registration.onShutDown != nullptr)
    {
        const ClassCallbacks callbacks{storage->classID, registration.onStartUp, registration.onPostStartUp,
                                       registration.onShutDown};
        auto at = std::lower_bound(self.m_Callbacks.begin(), self.m_Callbacks.end(), callbacks.classID,
                                   [](const ClassCallbacks& c, int32_t id) { return c.classID < id; });
        self.m_Callbacks.insert(at, callbacks);
    }

    if (!storage->isNotIndexed)
        self.m_NameIndex.insert(storage->className, storage);
    return true;
}

bool TypeRegistry::RegisterNonObjectType(int32_t classID, TypeRecord* storage, const char* name, const char* classNamespace)
{
    TypeRegistration registration{};
    registration.image = TypeRecord{nullptr, nullptr, name, classNamespace, kUndefinedModule, classID, 0,
                                    kRuntimeTypeIndexUnassigned, 0, false, false, false, false, nullptr, 0};
    registration.storage = storage;
    return RegisterType(registration);
}

bool TypeRegistry::RegisterMessageParameterTypes()
{
    bool ok = true;
    for (size_t i = 0; i < kMessageParameterTypeCount; ++i)
        ok &= RegisterNonObjectType(kMessageParameterTypes[i].classID, &s_MessageParameterTypeStorage[i],
                                    kMessageParameterTypes[i].name, "");
    return ok;
}

bool TypeRegistry::HasRegistrationFailed()
{
    return s_Instance == nullptr || s_Instance->m_RegistrationFailed;
}

bool TypeRegistry::InitializeAllTypes()
{
    if (s_Instance == nullptr)
        return false;
    TypeRegistry& self = *s_Instance;
    if (self.m_RegistrationFailed)
    {
        ErrorString("Class registration failed: the classes are not numbered.");
        return false;
    }

    for (auto entry : self.m_ClassIDIndex)
    {
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
        entry.second->descendantCount = 0;
    }

    TypeForest forest;
    auto object = self.m_ClassIDIndex.find(0);
    if (object != self.m_ClassIDIndex.end())
        forest.Insert(object->second);
    for (auto entry : self.m_ClassIDIndex)
    {
        if (!entry.second->isNotIndexed)
            forest.Insert(entry.second);
    }

    if (forest.Size() > kMaxRuntimeTypeCount)
    {
        ErrorString(FormatString("Too many classes are registered (%d); at most %d can be numbered.",
                                 static_cast<int>(forest.Size()), static_cast<int>(kMaxRuntimeTypeCount)));
        self.m_RegistrationFailed = true;
        return false;
    }

    uint32_t total = 0;
    for (size_t i = 0; i < forest.Size(); ++i)
    {
        if (forest.RecordAt(i)->base == nullptr)
            total += forest.Number(static_cast<int32_t>(i), total);
    }

    std::fill(self.m_RuntimeTypes.types, self.m_RuntimeTypes.types + kMaxRuntimeTypeCount, nullptr);
    self.m_RuntimeTypes.count = total;
    for (size_t i = 0; i < forest.Size(); ++i)
    {
        TypeRecord* record = forest.RecordAt(i);
        self.m_RuntimeTypes.types[record->runtimeTypeIndex] = record;
    }

    for (TypeAttributeKind* kind = TypeAttributeKind::GetFirstKind(); kind != nullptr; kind = kind->GetNextKind())
        kind->ClearTypes();
    for (uint32_t i = 0; i < total; ++i)
    {
        const TypeRecord* record = self.m_RuntimeTypes.types[i];
        for (size_t a = 0; a < record->attributeCount; ++a)
        {
            for (TypeAttributeKind* kind = TypeAttributeKind::GetFirstKind(); kind != nullptr; kind = kind->GetNextKind())
            {
                if (kind == record->attributes[a].kind)
                {
                    kind->AddTypeIndex(i);
                    break;
                }
            }
        }
    }
    return true;
}

const TypeRecord* TypeRegistry::FindTypeByClassID(int32_t classID)
{
    if (s_Instance == nullptr)
        return nullptr;
    auto found = s_Instance->m_ClassIDIndex.find(classID);
    return found != s_Instance->m_ClassIDIndex.end() ? found->second : nullptr;
}

const TypeRecord* TypeRegistry::FindTypeOrPlaceholder(int32_t classID)
{
    if (s_Instance == nullptr)
        return nullptr;
    TypeRegistry& self = *s_Instance;
    {
        ReadWriteSpinLock::AutoReadLock lock(self.m_PlaceholderLock);
        auto found = self.m_Placeholders.find(classID);
        if (found != self.m_Placeholders.end())
            return found->second;
    }
    TypeRecord* fresh = DAVOR_NEW(TypeRecord, kMemBaseObject)(TypeRecord{
        nullptr, nullptr, kPlaceholderName, "", kUndefinedModule, classID, -1, kRuntimeTypeIndexUnassigned, 0, false,
        false, false, false, nullptr, 0});
    ReadWriteSpinLock::AutoWriteLock lock(self.m_PlaceholderLock);
    auto inserted = self.m_Placeholders.insert(classID, fresh);
    if (!inserted.second)
        DAVOR_DELETE(fresh, kMemBaseObject); // another thread made it first
    return inserted.first->second;
}

const TypeRecord* TypeRegistry::FindTypeByName(const char* name, bool caseInsensitive)
{
    if (name == nullptr || s_Instance == nullptr)
        return nullptr;
    TypeRegistry& self = *s_Instance;
    if (!caseInsensitive)
    {
        auto found = self.m_NameIndex.find(name);
        return found != self.m_NameIndex.end() ? found->second : nullptr;
    }
    for (auto entry : self.m_NameIndex)
    {
        if (StrICmp(entry.first, name) == 0)
            return entry.second;
    }
    return nullptr;
}

const TypeRecord* TypeRegistry::FindTypeByName(const char* name, int mode)
{
    return FindTypeByName(name, mode == 1);
}

void TypeRegistry::FindAllDerivedTypes(const TypeRecord* type, dynamic_array<const TypeRecord*>& out, bool concreteOnly)
{
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || s_Instance == nullptr)
        return;
    const RuntimeTypeArray& table = s_Instance->m_RuntimeTypes;
    const uint32_t end = std::min<uint32_t>(type->runtimeTypeIndex + type->descendantCount, table.count);
    for (uint32_t i = type->runtimeTypeIndex; i < end; ++i)
    {
        const TypeRecord* record = table.types[i];
        if (!concreteOnly || !record->isAbstract)
            out.push_back(record);
    }
}

const TypeRegistry::RuntimeTypeArray& TypeRegistry::GetRuntimeTypes()
{
    static constinit const RuntimeTypeArray kNoTypes{};
    return s_Instance != nullptr ? s_Instance->m_RuntimeTypes : kNoTypes;
}

const TypeRecord* TypeRegistry::GetTypeByRuntimeIndex(RuntimeTypeIndex index)
{
    if (s_Instance == nullptr || index >= s_Instance->m_RuntimeTypes.count)
        return nullptr;
    return s_Instance->m_RuntimeTypes.types[index];
}

void TypeRegistry::RunStartUpCallbacks()
{
    if (s_Instance == nullptr)
        return;
    for (size_t i = 0; i < s_Instance->m_Callbacks.size(); ++i)
    {
        if (TypeCallback callback = s_Instance->m_Callbacks[i].onStartUp)
            callback();
    }
}

void TypeRegistry::RunPostStartUpCallbacks()
{
    if (s_Instance == nullptr)
        return;
    for (size_t i = 0; i < s_Instance->m_Callbacks.size(); ++i)
    {
        if (TypeCallback callback = s_Instance->m_Callbacks[i].onPostStartUp)
            callback();
    }
}

void TypeRegistry::RunShutDownCallbacks()
{
    if (s_Instance == nullptr)
        return;
    for (size_t i = s_Instance->m_Callbacks.size(); i-- > 0;)
    {
        if (TypeCallback callback = s_Instance->m_Callbacks[i].onShutDown)
            callback();
    }
}
