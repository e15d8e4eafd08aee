#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptLoadingContext.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Transform/Transform.h"

namespace
{
struct ClassQueueIndex
{
    const char* className;
    int queueIndex;
};

// Classes this build does not register are skipped.
constexpr ClassQueueIndex kRegisteredQueueIndices[] = {
    {"GameObject", 1},
    {"Shader", 4},
    {"Material", 5},
    {"TerrainData", 6},
    {"Canvas", 8},
    {"Grid", 9},
    {"Tilemap", 10},
    {"Rigidbody", 11},
    {"Rigidbody2D", 11},
    {"CompositeCollider2D", 12},
    {"ParticleSystemForceField", 14},
    {"WindZone", 14},
    {"ParticleSystem", 15},
    {"Animator", 17},
    {"SortingGroup", 18},
};

struct OrderEntry
{
    uint8_t queueIndex;
    int32_t executionOrder;
};

OrderEntry s_OrderTable[kMaxRuntimeTypeCount];
bool s_OrderTableInitialized = false;

// Base classes of the fallback that only some builds register, resolved by RegisterOrder.
const TypeRecord* s_Collider2DType = nullptr;
const TypeRecord* s_ColliderType = nullptr;
const TypeRecord* s_TextureType = nullptr;

AwakeAfterLoadQueue::ScriptExecutionOrderFunction s_ScriptExecutionOrder = nullptr;

void EnsureOrderTable()
{
    if (s_OrderTableInitialized)
        return;
    AwakeAfterLoadQueue::ResetOrderTable();
}

bool Derives(const TypeRecord* type, const TypeRecord* base)
{
    return base != nullptr && type->IsDerivedFrom(base);
}

int FallbackQueueIndex(const TypeRecord* type)
{
    if (Derives(type, Transform::GetTypeStatic()))
        return 2;
    if (type->HasAttribute(ManagedObjectHostAttribute))
        return 20;
    if (Derives(type, s_Collider2DType) || Derives(type, s_ColliderType))
        return 13;
    if (Derives(type, Davor::Component::GetTypeStatic()))
        return 16;
    if (Derives(type, GameManager::GetTypeStatic()))
        return 0;
    if (Derives(type, s_TextureType))
        return 3;
    return 7;
}

// The order of a script host's script; false when the object has no live script.
bool ScriptExecutionOrder(Object* object, int32_t* order)
{
    SerializableManagedRef* reference = GetManagedReference(object);
    MonoScript* script = reference != nullptr ? reference->GetLoadedScript() : nullptr;
    if (script == nullptr)
        return false;
    *order = script->GetExecutionOrder();
    return true;
}

int32_t ItemExecutionOrder(const AwakeAfterLoadQueue::Item& item)
{
    Object* object = PPtr<Object>::Dereference(item.instanceID);
    int32_t order;
    if (object != nullptr && object->GetTypeRecord()->HasAttribute(ManagedObjectHostAttribute)
        && (s_ScriptExecutionOrder != nullptr ? s_ScriptExecutionOrder : &ScriptExecutionOrder)(object, &order))
        return order;
    return AwakeAfterLoadQueue::GetClassExecutionOrder(item.type);
}

// Awakening runs outside whatever script loading context the thread is in.
class ScopedClearedLoadingContext
{
public:
    ScopedClearedLoadingContext() : m_Saved(GetScriptLoadingContext())
    {
        if (m_Saved.first != nullptr || m_Saved.second != nullptr)
            SetScriptLoadingContext(nullptr, nullptr);
    }
    ~ScopedClearedLoadingContext() { SetScriptLoadingContext(m_Saved.first, m_Saved.second); }
    ScopedClearedLoadingContext(const ScopedClearedLoadingContext&) = delete;
    ScopedClearedLoadingContext& operator=(const ScopedClearedLoadingContext&) = delete;

private:
    ScriptLoadingContext m_Saved;
};
}

void AwakeAfterLoadQueue::ResetOrderTable()
{
    for (OrderEntry& entry : s_OrderTable)
        entry = OrderEntry{static_cast<uint8_t>(kNoRegisteredIndex), 0};
    s_OrderTableInitialized = true;
    s_Collider2DType = nullptr;
    s_ColliderType = nullptr;
    s_TextureType = nullptr;
}

void AwakeAfterLoadQueue::RegisterOrder()
{
    ResetOrderTable();
    for (const ClassQueueIndex& entry : kRegisteredQueueIndices)
    {
        const TypeRecord* type = TypeRegistry::FindTypeByName(entry.className);
        if (type != nullptr)
            SetClassOrder(type, entry.queueIndex, 0);
    }
    s_Collider2DType = TypeRegistry::FindTypeByName("Collider2D");
    s_ColliderType = TypeRegistry::FindTypeByName("Collider");
    s_TextureType = TypeRegistry::FindTypeByName("Texture");
}

void AwakeAfterLoadQueue::SetClassOrder(const TypeRecord* type, int queueIndex, int32_t executionOrder)
{
    EnsureOrderTable();
    if (type == nullptr || type->runtimeTypeIndex >= kMaxRuntimeTypeCount || queueIndex < 0 || queueIndex > kNoRegisteredIndex)
        return;
    s_OrderTable[type->runtimeTypeIndex] = OrderEntry{static_cast<uint8_t>(queueIndex), executionOrder};
}

int AwakeAfterLoadQueue::GetQueueIndex(const TypeRecord* type)
{
    EnsureOrderTable();
    if (type->runtimeTypeIndex < kMaxRuntimeTypeCount)
    {
        int registered = s_OrderTable[type->runtimeTypeIndex].queueIndex;
        if (registered != kNoRegisteredIndex)
            return registered;
    }
    return FallbackQueueIndex(type);
}

int32_t AwakeAfterLoadQueue::GetClassExecutionOrder(const TypeRecord* type)
{
    EnsureOrderTable();
    if (type == nullptr || type->runtimeTypeIndex >= kMaxRuntimeTypeCount)
        return 0;
    return s_OrderTable[type->runtimeTypeIndex].executionOrder;
}

void AwakeAfterLoadQueue::SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    s_ScriptExecutionOrder = function;
}

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemLabelId label)
{
    for (dynamic_array<Item>& list : m_Lists)
        list.set_memory_label(label);
}

void AwakeAfterLoadQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetTypeRecord();
    m_Lists[GetQueueIndex(type)].push_back(Item{&object, object.GetInstanceID(), type});
}

void AwakeAfterLoadQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& list : m_Lists)
        list.reserve(count);
}

bool AwakeAfterLoadQueue::IsEmpty() const
{
    for (const dynamic_array<Item>& list : m_Lists)
        if (!list.empty())
            return false;
    return true;
}

void AwakeAfterLoadQueue::RegisterAll()
{
    ObjectRegistryLock lock;
    for (dynamic_array<Item>& list : m_Lists)
        for (Item& item : list)
            Object::RegisterWithType(item.object);
}

void AwakeAfterLoadQueue::SortList(int list)
{
    dynamic_array<Item>& items = m_Lists[list];
    if (list != kScriptList)
    {
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        return;
    }
    // The order is looked up once per item, not once per comparison.
    struct Keyed
    {
        int32_t order;
        Item item;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    keyed.reserve(items.size());
    for (const Item& item : items)
        keyed.push_back(Keyed{ItemExecutionOrder(item), item});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.item.instanceID > b.item.instanceID;
    });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].item;
}

void AwakeAfterLoadQueue::AwakeItems(int list, AwakeMode mode)
{
    // Items are resolved by ID each time: an earlier awake may have destroyed a later item.
    // A game object forgets its cached active state in its own awake of the loaded mode.
    ScopedClearedLoadingContext context;
    for (const Item& item : m_Lists[list])
    {
        Object* object = PPtr<Object>::Dereference(item.instanceID);
        if (object != nullptr)
            object->AwakeAfterLoad(mode);
    }
}

void AwakeAfterLoadQueue::AwakeList(int list, AwakeMode mode)
{
    SortList(list);
    uint32_t previousRestrictions = 0;
    if (list == kGameObjectList)
        previousRestrictions = SetCallRestrictionFlags(kDisallowSendMessage);
    AwakeItems(list, mode);
    if (list == kGameObjectList)
        SetCallRestrictionFlags(previousRestrictions);
}

void AwakeAfterLoadQueue::AwakeAll()
{
    for (int list = 0; list < kListCount; ++list)
        AwakeList(list, kAwakeLoadedFromFile);
}

void AwakeAfterLoadQueue::AwakeAllInOrder(AwakeMode mode)
{
    for (int list = 0; list < kListCount; ++list)
    {
        if (list == kScriptList)
            SortList(list);
        AwakeItems(list, mode);
    }
}

void AwakeAfterLoadQueue::BuildTransformHierarchies()
{
    for (const Item& item : m_Lists[kTransformList])
    {
        Object* object = PPtr<Object>::Dereference(item.instanceID);
        if (object == nullptr || !object->Is<Transform>())
            continue;
        Transform& root = static_cast<Transform*>(object)->GetRoot();
        if (root.GetHierarchyNoWait() == nullptr)
            BuildHierarchy(root);
    }
}

void AwakeObjectAfterLoad(Object& object, AwakeMode mode)
{
    ScopedClearedLoadingContext context;
    object.AwakeAfterLoad(mode);
}
