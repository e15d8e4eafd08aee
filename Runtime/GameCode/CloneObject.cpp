#include "Runtime/GameCode/CloneObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
constexpr uint32_t kCloneWriteOptions = kSerializeForInMemoryCopy;
constexpr uint32_t kCloneReadOptions = 0x10004080;
constexpr uint32_t kCloneRemapOptions = 0x4080;
constexpr uint32_t kHierarchyChangeChildren = 2;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneTable& table) : m_Table(table) {}

    InstanceID GenerateInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        auto it = std::lower_bound(m_Table.begin(), m_Table.end(), oldID,
                                   [](const std::pair<InstanceID, InstanceID>& entry, InstanceID id) { return entry.first < id; });
        return it != m_Table.end() && it->first == oldID ? it->second : oldID;
    }

private:
    const CloneTable& m_Table;
};

// The registry lock is held by the caller.
Object* CreateObjectOfSameClass(const Object& source)
{
    return Object::CreateByType(Object::GetTypeStatic(), source.GetTypeRecord(), kInstanceIDNone, kMemBaseObject, CreationMode::RegistryLocked);
}

Transform* TransformOfGameObject(GameObject& go)
{
    Davor::Component* transform = go.GetTransformComponent();
    return transform != nullptr && transform->Is<Transform>() ? static_cast<Transform*>(transform) : nullptr;
}

// Copies the game object and its components (not attached, not awoken) and records the pairs.
GameObject* CopyGameObjectAndComponents(GameObject& source, CloneTable& table)
{
    GameObject* copy = static_cast<GameObject*>(CreateObjectOfSameClass(source));
    if (copy == nullptr)
        return nullptr;
    table.push_back({source.GetInstanceID(), copy->GetInstanceID()});
    copy->CopyStateForClone(source);
    copy->GetComponentContainerInternal().reserve(source.GetComponentCount());
    for (uint32_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Davor::Component* component = source.GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        Object* created = CreateObjectOfSameClass(*component);
        if (created == nullptr)
            continue;
        copy->AppendComponentRaw(*static_cast<Davor::Component*>(created));
        table.push_back({component->GetInstanceID(), created->GetInstanceID()});
    }
    return copy;
}

// Copies one game object and its components, then its children; links the copied transforms.
GameObject* CopyNode(Transform& sourceTransform, Transform* copyParent, CloneTable& table)
{
    GameObject* copy = CopyGameObjectAndComponents(sourceTransform.GetGameObject(), table);
    if (copy == nullptr)
        return nullptr;
    Transform* copyTransform = TransformOfGameObject(*copy);
    if (copyTransform == nullptr)
        return copy;
    copyTransform->SetSerializedLocalValues(sourceTransform.GetLocalPosition(), sourceTransform.GetLocalRotation(), sourceTransform.GetLocalScale());
    if (copyParent != nullptr)
    {
        copyTransform->SetFatherInternal(copyParent);
        copyParent->GetChildrenInternal().push_back(copyTransform);
    }
    for (uint32_t i = 0; i < sourceTransform.GetChildCount(); ++i)
        CopyNode(sourceTransform.GetChild(i), copyTransform, table);
    return copy;
}

// Returns the copy of the root's game object.
GameObject* CloneGameObjectHierarchy(Transform& root, Transform* parent, CloneTable& table)
{
    GameObject* copy = CopyNode(root, nullptr, table);
    if (copy == nullptr)
        return nullptr;
    Transform* copyRoot = TransformOfGameObject(*copy);
    if (copyRoot == nullptr)
        return copy;
    if (parent != nullptr)
    {
        copyRoot->SetFatherInternal(parent);
        parent->GetChildrenInternal().push_back(copyRoot);
    }
    // Stores the new nodes (in the parent's tree when there is one) and queues the hierarchy.
    BuildHierarchy(*copyRoot);
    return copy;
}

void CopyData(Object& source, Object& copy, GenerateIDFunctor& remapper)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    BinaryWriteTransfer writer(kCloneWriteOptions);
    writer.GetCachedWriter().Start(blocks);
    source.TransferWrite(writer);
    writer.GetCachedWriter().Finish();

    MemoryCacherReadBlocks cache(blocks.GetBlocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer reader(kCloneReadOptions, copy.GetMemoryLabel());
    reader.GetCachedReader().Start(cache, 0, blocks.GetFileLength());
    copy.TransferRead(reader);
    reader.GetCachedReader().Finish();

    InstanceIDRemapTransfer remap(kCloneRemapOptions, true);
    remap.SetGenerateIDFunctor(&remapper);
    copy.TransferRemap(remap);
}

void AppendCloneToName(Object& copy)
{
    core::string name(copy.GetName(), kMemTempAlloc);
    name += "(Clone)";
    copy.SetName(name.c_str());
}

Transform* TransformOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<Transform>())
        return static_cast<Transform*>(object);
    GameObject* go = nullptr;
    if (object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object->Is<Davor::Component>())
        go = static_cast<Davor::Component*>(object)->GetGameObjectPtr();
    return go != nullptr ? TransformOfGameObject(*go) : nullptr;
}

Vector3f DivideScale(const Vector3f& a, const Vector3f& b)
{
    auto div = [](float x, float y) { return y != 0.0f ? x / y : x; };
    return Vector3f(div(a.x, b.x), div(a.y, b.y), div(a.z, b.z));
}
} // namespace

Object* CloneObject(Object& source, Transform* parent, CloneTable& table)
{
    table.reserve(64);
    {
        ObjectRegistryLock lock;
        GameObject* owner = nullptr;
        if (source.Is<GameObject>())
            owner = static_cast<GameObject*>(&source);
        else if (source.Is<Davor::Component>())
            owner = static_cast<Davor::Component&>(source).GetGameObjectPtr();

        if (owner == nullptr)
        {
            if (Object* created = CreateObjectOfSameClass(source))
                table.push_back({source.GetInstanceID(), created->GetInstanceID()});
        }
        else if (Transform* root = TransformOfGameObject(*owner))
        {
            CloneGameObjectHierarchy(*root, parent, table);
        }
        else
        {
            // A game object without a transform has no subtree to walk.
            CopyGameObjectAndComponents(*owner, table);
        }
        std::sort(table.begin(), table.end());
    }

    RemapFunctorTempRemapTable remapper(table);
    for (const auto& entry : table)
    {
        Object* from = Object::FindRegisteredObject(entry.first);
        Object* to = Object::FindRegisteredObject(entry.second);
        if (from == nullptr || to == nullptr)
            continue;
        const TypeRecord* type = from->GetTypeRecord();
        if (type == Transform::GetTypeStatic() || type == GameObject::GetTypeStatic())
            continue;
        CopyData(*from, *to, remapper);
    }
    const InstanceID copyOfSource = remapper.GenerateInstanceID(source.GetInstanceID(), kNoTransferFlags);
    if (copyOfSource == source.GetInstanceID())
        return nullptr;
    return Object::FindRegisteredObject(copyOfSource);
}

void AwakeClonedObjects(Object*& copy, const CloneTable& table)
{
    GameObject* owner = nullptr;
    const InstanceID copyID = copy != nullptr ? copy->GetInstanceID() : kInstanceIDNone;
    const bool wasTransform = copy != nullptr && copy->Is<Transform>();
    if (wasTransform)
        owner = static_cast<Transform*>(copy)->GetGameObjectPtr();
    const InstanceID ownerID = owner != nullptr ? owner->GetInstanceID() : kInstanceIDNone;

    dynamic_array<InstanceID> queue(kMemTempAlloc);
    queue.reserve(table.size());
    for (const auto& entry : table)
    {
        if (Object* object = Object::FindRegisteredObject(entry.second))
        {
            object->SetHideFlags(0);
            queue.push_back(entry.second);
        }
    }
    // Game objects first, so that their components see the activation state they belong to.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (InstanceID id : queue)
        {
            Object* object = Object::FindRegisteredObject(id);
            if (object != nullptr && object->Is<GameObject>() == (pass == 0))
                object->AwakeAfterLoad(kAwakeCreatedAtRuntime);
        }
    }
    copy = Object::FindRegisteredObject(copyID);
    if (copy == nullptr && wasTransform)
        if (Object* go = Object::FindRegisteredObject(ownerID))
            copy = TransformOfGameObject(*static_cast<GameObject*>(go));
}

Object* InstantiateObject(Object& source)
{
    CloneTable table(kMemTempAlloc);
    Object* copy = CloneObject(source, nullptr, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneToName(*copy);
    AwakeClonedObjects(copy, table);
    return copy;
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    if (parent.IsPersistent())
    {
        ErrorString("Cannot instantiate objects with a parent which is persistent. New object will be created without a parent.");
        return InstantiateObject(source);
    }
    CloneTable table(kMemTempAlloc);
    Object* copy = CloneObject(source, &parent, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneToName(*copy);
    if (worldPositionStays)
    {
        Transform* from = TransformOfObject(&source);
        Transform* to = TransformOfObject(copy);
        if (from != nullptr && to != nullptr)
        {
            to->SetPositionAndRotation(from->GetPosition(), from->GetRotation());
            to->SetLocalScale(DivideScale(from->GetLossyScale(), parent.GetLossyScale()));
        }
    }
    AwakeClonedObjects(copy, table);
    TransformAccess access = parent.GetTransformAccess();
    if (access.hierarchy != nullptr)
        if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
            dispatch->DispatchToAncestors(*access.hierarchy, int32_t(access.index), kHierarchyChangeChildren);
    MessageData none;
    parent.SendMessage(Transform::kTransformChildrenChanged, none);
    return copy;
}

Object* CloneAndPlaceObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation, CloneTable& table)
{
    Object* copy = CloneObject(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneToName(*copy);
    if (Transform* transform = TransformOfObject(copy))
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneTable table(kMemTempAlloc);
    Object* copy = CloneAndPlaceObject(source, nullptr, position, rotation, table);
    if (copy == nullptr)
        return nullptr;
    AwakeClonedObjects(copy, table);
    return copy;
}
