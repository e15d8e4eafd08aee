#include "Runtime/Transform/Transform.h"

#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeMarking.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldQueries.h"
#include "Runtime/Utilities/Format.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(Transform, kTransformClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(Transform)

MessageIdentifier Transform::kBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier Transform::kTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kSendToScripts);
MessageIdentifier Transform::kTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kSendToScripts);

TransformChangeSystemHandle Transform::s_HasChangedSystem = -1;

namespace
{
bool IsTransformType(RuntimeTypeIndex type)
{
    const TypeRecord* transformType = Transform::GetTypeStatic();
    return type - transformType->runtimeTypeIndex < transformType->descendantCount;
}

// The classes of the game object's components other than transforms.
void CollectComponentTypes(const Transform& transform, dynamic_array<RuntimeTypeIndex>& out)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (uint32_t i = 0; i < go->GetComponentCount(); ++i)
    {
        RuntimeTypeIndex type = go->GetComponentTypeIndexAtIndex(i);
        if (!IsTransformType(type))
            out.push_back(type);
    }
}

void RecomputeNodeInterest(Transform& transform, TransformHierarchy& hierarchy, uint32_t node)
{
    dynamic_array<RuntimeTypeIndex> types(kMemTempAlloc);
    CollectComponentTypes(transform, types);
    RuntimeTypeIndex own = transform.GetRuntimeTypeIndex();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->RecomputeInterest(hierarchy, node, own, types.data(), uint32_t(types.size()));
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->RecomputeInterest(hierarchy, node, own, types.data(), uint32_t(types.size()));
}

void QueueHierarchy(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueChangedHierarchy(hierarchy);
}

void DispatchHierarchyChange(TransformHierarchy* hierarchy, uint32_t node, uint32_t kinds, bool subtree)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || hierarchy == nullptr)
        return;
    if (subtree)
        dispatch->DispatchToSubtree(*hierarchy, node, kinds);
    else
        dispatch->DispatchToAncestors(*hierarchy, int32_t(node), kinds);
}

uint64_t KindMask(uint32_t kinds)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    return dispatch != nullptr ? dispatch->GetInterestMask(kinds) : 0;
}

void SendToGameObject(Transform* transform, const MessageIdentifier& message)
{
    if (transform == nullptr)
        return;
    MessageData data;
    transform->SendMessage(message, data);
}

uint32_t CountSubtree(const Transform& transform)
{
    uint32_t count = 1;
    for (Transform* child : transform.GetChildrenInternal())
        count += CountSubtree(*child);
    return count;
}

GameObject* HierarchyParentOf(Davor::Component& component)
{
    Transform* parent = static_cast<Transform&>(component).GetParent();
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

uint32_t HierarchyChildCount(Davor::Component& component) { return static_cast<Transform&>(component).GetChildCount(); }

GameObject* HierarchyChildAt(Davor::Component& component, uint32_t index)
{
    Transform& transform = static_cast<Transform&>(component);
    return index < transform.GetChildCount() ? transform.GetChild(index).GetGameObjectPtr() : nullptr;
}

GameObjectHierarchyAccess s_HierarchyAccess = {nullptr, &HierarchyParentOf, &HierarchyChildCount, &HierarchyChildAt};

void HandleDidAddComponent(Object* receiver, int32_t, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    Object* added = data.GetObject<Object>();
    TransformAccess access = transform.GetTransformAccess();
    if (added == nullptr || access.hierarchy == nullptr)
        return;
    RuntimeTypeIndex type = added->GetRuntimeTypeIndex();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->AddInterestForComponentType(*access.hierarchy, access.index, type);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        dispatch->AddInterestForComponentType(*access.hierarchy, access.index, type);
}

void HandleDidRemoveComponent(Object* receiver, int32_t, MessageData& data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    Object* removed = data.GetObject<Object>();
    TransformAccess access = transform.GetTransformAccess();
    if (removed == nullptr || access.hierarchy == nullptr)
        return;
    RuntimeTypeIndex type = removed->GetRuntimeTypeIndex();
    TransformChangeDispatch* values = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch* structure = GetTransformHierarchyChangeDispatch();
    bool followed = (values != nullptr && values->GetTypeInterest(type) != 0) || (structure != nullptr && structure->GetTypeInterest(type) != 0);
    if (followed)
        RecomputeNodeInterest(transform, *access.hierarchy, access.index);
}
} // namespace

Transform::Transform(MemLabelId label, CreationMode mode)
    : Davor::Component(label, mode), m_Hierarchy(nullptr), m_NodeIndex(0), m_LocalRotation(Quaternionf::identity()), m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one), m_Children(label), m_Father(nullptr), m_Scene(nullptr), m_SceneRootNode(this)
{
}

void Transform::DetachFromSceneRoots()
{
    m_SceneRootNode.RemoveFromList();
    m_Scene = nullptr;
}

Transform::~Transform() = default;

void Transform::InitializeClass()
{
    InitializeTransformChangeDispatch();
    InitializeTransformHierarchyChangeDispatch();
    const TypeRecord* type = GetTypeStatic();
    s_HasChangedSystem = GetTransformChangeDispatch()->RegisterSystemForType(
        "gHasChangedDeprecatedSystem", type->runtimeTypeIndex, type->descendantCount, KindBit(ChangePosition) | KindBit(ChangeRotation) | KindBit(ChangeScale));
    GetTransformChangeDispatch()->SetExcludedSystem(s_HasChangedSystem);
    s_HierarchyAccess.transformType = type;
    SetGameObjectHierarchyAccess(&s_HierarchyAccess);
}

void Transform::CleanupClass()
{
    if (GetGameObjectHierarchyAccess() == &s_HierarchyAccess)
        SetGameObjectHierarchyAccess(nullptr);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->UnregisterSystem(s_HasChangedSystem);
    CleanupTransformHierarchyChangeDispatch();
    CleanupTransformChangeDispatch();
}

void Transform::RegisterMessageHandlers(MessageHandler& handler)
{
    handler.RegisterHandler(GetTypeStatic(), GameObject::kDidAddComponent, &HandleDidAddComponent, nullptr);
    handler.RegisterHandler(GetTypeStatic(), GameObject::kDidRemoveComponent, &HandleDidRemoveComponent, nullptr);
}

void Transform::SyncFence()
{
    if (m_Hierarchy != nullptr)
        SyncHierarchyFence(*m_Hierarchy);
}

TransformAccess Transform::GetTransformAccess()
{
    SyncFence();
    return TransformAccess{m_Hierarchy, m_NodeIndex};
}

void Transform::QueueHierarchyForDispatch()
{
    if (m_Hierarchy != nullptr)
        QueueHierarchy(*m_Hierarchy);
}

void Transform::Reset()
{
    Davor::Component::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

// --- Local values ---

Vector3f Transform::GetLocalPosition()
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        return m_LocalPosition;
    const Vector4f& t = m_Hierarchy->localTransforms[m_NodeIndex].t;
    return Vector3f(t.x, t.y, t.z);
}

Quaternionf Transform::GetLocalRotation()
{
    SyncFence();
    return m_Hierarchy == nullptr ? m_LocalRotation : m_Hierarchy->localTransforms[m_NodeIndex].q;
}

Vector3f Transform::GetLocalScale()
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        return m_LocalScale;
    const Vector4f& s = m_Hierarchy->localTransforms[m_NodeIndex].s;
    return Vector3f(s.x, s.y, s.z);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    if (SetLocalPositionMarked(*m_Hierarchy, m_NodeIndex, position))
        QueueHierarchy(*m_Hierarchy);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = NormalizeRotationForStorage(rotation);
        return;
    }
    if (SetLocalRotationMarked(*m_Hierarchy, m_NodeIndex, rotation))
        QueueHierarchy(*m_Hierarchy);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    if (SetLocalScaleMarked(*m_Hierarchy, m_NodeIndex, scale))
        QueueHierarchy(*m_Hierarchy);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order)
{
    SetLocalRotation(EulerDegreesToQuaternion(degrees, order));
}

Vector3f Transform::GetLocalEulerAngles(RotationOrder order)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        return QuaternionToEuler(m_LocalRotation, order) * 57.29578f;
    return GetLocalEulerAnglesAccess(GetTransformAccessNoWait(), order);
}

void Transform::SetLocalPositionExcept(const Vector3f& position, uint64_t excludedSystems)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalPosition = position;
    else
        SetLocalPositionMarked(*m_Hierarchy, m_NodeIndex, position, excludedSystems, 0);
}

void Transform::SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalPosition = position;
    else
        SetLocalPositionMarked(*m_Hierarchy, m_NodeIndex, position, 0, extraSystems);
}

void Transform::SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalRotation = NormalizeRotationForStorage(rotation);
    else
        SetLocalRotationMarked(*m_Hierarchy, m_NodeIndex, rotation, 0, extraSystems);
}

void Transform::SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems)
{
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalScale = scale;
    else
        SetLocalScaleMarked(*m_Hierarchy, m_NodeIndex, scale, 0, extraSystems);
}

// --- World values ---
// Without storage a transform stands alone: its local values are its world values.

Vector3f Transform::GetPosition()
{
    SyncFence();
    return m_Hierarchy != nullptr ? CalculateGlobalPosition(GetTransformAccessNoWait()) : m_LocalPosition;
}

Quaternionf Transform::GetRotation()
{
    SyncFence();
    return m_Hierarchy != nullptr ? CalculateGlobalRotation(GetTransformAccessNoWait()) : m_LocalRotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    SyncFence();
    if (m_Hierarchy != nullptr)
    {
        CalculateGlobalPositionAndRotation(GetTransformAccessNoWait(), position, rotation);
        return;
    }
    position = m_LocalPosition;
    rotation = m_LocalRotation;
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    SyncFence();
    if (m_Hierarchy != nullptr)
        CalculateLocalToWorldMatrix(GetTransformAccessNoWait(), out);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    Matrix4x4f m;
    SyncFence();
    if (m_Hierarchy != nullptr)
        CalculateWorldToLocalMatrix(GetTransformAccessNoWait(), m);
    else
        Matrix4x4f::Invert_General3D(GetLocalToWorldMatrix(), m);
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Matrix4x4f m;
    SyncFence();
    if (m_Hierarchy != nullptr)
        CalculateLocalToWorldMatrixNoScale(GetTransformAccessNoWait(), m);
    else
        m.SetTR(m_LocalPosition, m_LocalRotation);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Matrix4x4f m;
    SyncFence();
    if (m_Hierarchy != nullptr)
        CalculateWorldToLocalMatrixNoScale(GetTransformAccessNoWait(), m);
    else
        m.SetTRInverse(m_LocalPosition, m_LocalRotation);
    return m;
}

Matrix3x3f Transform::GetWorldScaleMatrix()
{
    SyncFence();
    if (m_Hierarchy != nullptr)
        return CalculateWorldScaleMatrix(GetTransformAccessNoWait());
    Matrix3x3f m = Matrix3x3f::identity;
    m.Scale(m_LocalScale);
    return m;
}

Vector3f Transform::GetLossyScale()
{
    Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

uint32_t Transform::GetWorldTransformType()
{
    SyncFence();
    return m_Hierarchy != nullptr ? ::GetWorldTransformType(*m_Hierarchy, m_NodeIndex) : ComputeTransformType(m_LocalScale);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    SyncFence();
    return m_Hierarchy != nullptr ? TransformPointAccess(GetTransformAccessNoWait(), point) : GetLocalToWorldMatrix().MultiplyPoint3(point);
}

Vector3f Transform::TransformVector(const Vector3f& vector)
{
    SyncFence();
    return m_Hierarchy != nullptr ? TransformVectorAccess(GetTransformAccessNoWait(), vector) : GetLocalToWorldMatrix().MultiplyVector3(vector);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    SyncFence();
    return m_Hierarchy != nullptr ? TransformDirectionAccess(GetTransformAccessNoWait(), direction) : RotateVectorByQuat(m_LocalRotation, direction);
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point)
{
    SyncFence();
    return m_Hierarchy != nullptr ? InverseTransformPointAccess(GetTransformAccessNoWait(), point) : GetWorldToLocalMatrix().MultiplyPoint3(point);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    SyncFence();
    return m_Hierarchy != nullptr ? InverseTransformDirectionAccess(GetTransformAccessNoWait(), direction)
                                  : RotateVectorByQuat(Conjugate(m_LocalRotation), direction);
}

namespace
{
Vector3f WorldToParentPoint(Transform& transform, const Vector3f& position)
{
    Transform* parent = transform.GetParent();
    return parent != nullptr ? parent->InverseTransformPoint(position) : position;
}

Quaternionf WorldToParentRotation(Transform& transform, const Quaternionf& rotation)
{
    Transform* parent = transform.GetParent();
    return parent != nullptr ? Inverse(parent->GetRotation()) * rotation : rotation;
}
}

void Transform::SetPosition(const Vector3f& position) { SetLocalPosition(WorldToParentPoint(*this, position)); }

void Transform::SetRotation(const Quaternionf& rotation) { SetLocalRotation(WorldToParentRotation(*this, rotation)); }

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    Vector3f localPosition = WorldToParentPoint(*this, position);
    Quaternionf localRotation = WorldToParentRotation(*this, rotation);
    SyncFence();
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = localPosition;
        m_LocalRotation = NormalizeRotationForStorage(localRotation);
        return;
    }
    if (SetLocalPositionAndRotationMarked(*m_Hierarchy, m_NodeIndex, localPosition, localRotation))
        QueueHierarchy(*m_Hierarchy);
}

void Transform::SetPositionWithLocalOffset(const Vector3f& target, const Vector3f& localOffset)
{
    SetPosition(target - TransformPoint(localOffset) + GetPosition());
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    Vector3f local = WorldToParentPoint(*this, position);
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalPosition = local;
    else
        SetLocalPositionMarked(*m_Hierarchy, m_NodeIndex, local);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    Quaternionf local = WorldToParentRotation(*this, rotation);
    SyncFence();
    if (m_Hierarchy == nullptr)
        m_LocalRotation = NormalizeRotationForStorage(local);
    else
        SetLocalRotationMarked(*m_Hierarchy, m_NodeIndex, local);
}

// --- hasChanged ---

bool Transform::GetHasChanged()
{
    SyncFence();
    if (m_Hierarchy == nullptr || s_HasChangedSystem < 0)
        return false;
    return (m_Hierarchy->systemChanged[m_NodeIndex] & (uint64_t(1) << s_HasChangedSystem)) != 0;
}

void Transform::SetHasChanged(bool value)
{
    SyncFence();
    if (m_Hierarchy != nullptr && s_HasChangedSystem >= 0)
        SetChangedBits(*m_Hierarchy, m_NodeIndex, uint64_t(1) << s_HasChangedSystem, value);
}

// --- Tree ---

int32_t Transform::GetSiblingIndex() const
{
    if (m_Father == nullptr)
        return 0;
    const dynamic_array<Transform*>& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == this)
            return int32_t(i);
    return 0;
}

Transform& Transform::GetRoot()
{
    SyncFence();
    if (m_Hierarchy != nullptr && m_Hierarchy->mainThreadOnlyTransformPointers[0] != nullptr)
        return *m_Hierarchy->mainThreadOnlyTransformPointers[0];
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return *root;
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &ancestor)
            return true;
    return false;
}

int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData& data)
{
    SendMessage(message, data);
    // A handler may reorder the children; walk a copy.
    dynamic_array<Transform*> children(m_Children, kMemTempAlloc);
    for (Transform* child : children)
        child->BroadcastMessage(message, data);
}

void Transform::RemoveFromParentChildren()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i] == this)
        {
            siblings.erase(siblings.begin() + i);
            return;
        }
    }
}

bool Transform::SetParent(Transform* newParent, uint32_t options)
{
    SyncFence();
    if (newParent != nullptr)
        newParent->SyncFence();
    if (newParent == m_Father)
        return true;

    GameObject* go = GetGameObjectPtr();
    GameObject* newParentGo = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldParentGo = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    if (go != nullptr && go->IsDestroying())
    {
        ErrorStringObjectID(FormatString("Cannot set the parent of the GameObject '%s' while it is being destroyed.", GetName()), GetInstanceID());
        return false;
    }
    if (newParentGo != nullptr && newParentGo->IsDestroying())
    {
        ErrorStringObjectID(FormatString("Cannot set the parent of the GameObject '%s' while its new parent '%s' is being destroyed", GetName(),
                                         newParent->GetName()),
                            GetInstanceID());
        return false;
    }
    if ((oldParentGo != nullptr && oldParentGo->IsActivating()) || (newParentGo != nullptr && newParentGo->IsActivating()))
    {
        const char* parentName = m_Father != nullptr ? m_Father->GetName() : newParent->GetName();
        ErrorStringObjectID(
            FormatString("Cannot set the parent of the GameObject '%s' while activating or deactivating the parent GameObject '%s'.", GetName(), parentName),
            GetInstanceID());
        return false;
    }
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    const bool relinkOnly = (options & kRelinkOnly) != 0;
    const bool keepWorld = (options & kWorldPositionStays) != 0 && !relinkOnly;
    MessageData noData;
    if (!relinkOnly)
        BroadcastMessage(kBeforeTransformParentChanged, noData);

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    UI::RectTransform* rect = GetTypeRecord() == UI::RectTransform::GetTypeStatic() ? static_cast<UI::RectTransform*>(this) : nullptr;
    Vector2f rectSize;
    Vector3f rectWorldPosition;
    if (keepWorld)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
        if (rect != nullptr)
            rect->SaveWorldRect(rectSize, rectWorldPosition);
    }

    Transform* oldParent = m_Father;
    LoadedScene* previousScene = GetRoot().m_Scene;
    RemoveFromParentChildren();
    const bool storage = !relinkOnly && m_Hierarchy != nullptr && (newParent == nullptr || newParent->m_Hierarchy != nullptr);
    if (newParent != nullptr)
    {
        if (storage && (oldParent == nullptr || oldParent->m_Hierarchy != newParent->m_Hierarchy))
            EnsureCapacity(*newParent, m_Hierarchy->deepChildCount[m_NodeIndex]);
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;
    // A root leaves its scene's root list when parented, and a child made root joins the scene
    // its old root was in.
    if (oldParent == nullptr && newParent != nullptr)
        DetachFromSceneRoots();
    else if (newParent == nullptr && !IsPersistent() && previousScene != nullptr)
        previousScene->AddRootTransform(*this);
    if (!storage)
        return true;

    uint32_t kinds = HierarchyChangeParent;
    if (newParent != nullptr && oldParent != nullptr && oldParent->m_Hierarchy == newParent->m_Hierarchy)
    {
        MoveSubtreeWithinHierarchy(*m_Hierarchy, m_NodeIndex, newParent->m_NodeIndex);
    }
    else if (newParent != nullptr)
    {
        TransformHierarchy* source = m_Hierarchy;
        int32_t node = MoveSubtreeToHierarchy(*source, m_NodeIndex, *newParent->m_Hierarchy, newParent->m_NodeIndex);
        AssertMsg(node >= 0, "EnsureCapacity made room for the subtree");
        RelinkTransforms(*newParent->m_Hierarchy, uint32_t(node));
        if (oldParent == nullptr)
            DestroyHierarchy(source);
        kinds = HierarchyChangeNodeMoved | HierarchyChangeParent;
    }
    else
    {
        TransformHierarchy* detached = DetachSubtreeToNewHierarchy(*m_Hierarchy, m_NodeIndex, GetMemoryLabel());
        RelinkTransforms(*detached, 0);
        kinds = HierarchyChangeNodeMoved | HierarchyChangeParent;
    }

    uint64_t moved = KindMask(KindBit(ChangePosition) | KindBit(ChangeRotation) | KindBit(ChangeScale) | KindBit(ChangeParent));
    MarkSubtreeChanged(*m_Hierarchy, m_NodeIndex, moved, moved);
    QueueHierarchy(*m_Hierarchy);
    if (keepWorld)
    {
        // Local values that reproduce the saved world rotation and rotation-scale.
        Quaternionf localRotation = WorldToParentRotation(*this, worldRotation);
        Vector3f localPosition = WorldToParentPoint(*this, worldPosition);
        Matrix3x3f worldRotationMatrix;
        QuaternionToMatrix3x3(worldRotation, worldRotationMatrix);
        Matrix3x3f world = worldRotationMatrix * worldScale;
        Matrix3x3f parentInverse = Matrix3x3f::identity;
        if (newParent != nullptr)
        {
            parentInverse = Matrix3x3f(newParent->GetLocalToWorldMatrix());
            parentInverse.Invert();
        }
        Matrix3x3f localRotationInverse;
        QuaternionToMatrix3x3(Conjugate(NormalizeRotationForStorage(localRotation)), localRotationInverse);
        Matrix3x3f scale = localRotationInverse * (parentInverse * world);
        SetLocalPositionAndRotationMarked(*m_Hierarchy, m_NodeIndex, localPosition, localRotation);
        SetLocalScaleMarked(*m_Hierarchy, m_NodeIndex, Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2)));
        if (rect != nullptr)
            rect->RestoreWorldRect(rectSize, rectWorldPosition, true);
        QueueHierarchy(*m_Hierarchy);
    }

    DispatchHierarchyChange(m_Hierarchy, m_NodeIndex, kinds, true);
    if (oldParent != nullptr)
        DispatchHierarchyChange(oldParent->m_Hierarchy, oldParent->m_NodeIndex, HierarchyChangeChildren, false);
    if (newParent != nullptr)
        DispatchHierarchyChange(newParent->m_Hierarchy, newParent->m_NodeIndex, HierarchyChangeChildren, false);

    if (go != nullptr)
        go->RefreshActivationAfterParentChange();
    BroadcastMessage(kTransformParentChanged, noData);
    SendToGameObject(oldParent, kTransformChildrenChanged);
    SendToGameObject(newParent, kTransformChildrenChanged);
    return true;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    SyncFence();
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    uint32_t count = uint32_t(siblings.size());
    uint32_t wanted = uint32_t(index);
    if (wanted < count && siblings[wanted] == this)
        return;
    uint32_t target = wanted < count ? wanted : count - 1;
    RemoveFromParentChildren();
    siblings.insert(siblings.begin() + target, this);

    if (m_Hierarchy != nullptr && m_Hierarchy == m_Father->m_Hierarchy)
    {
        uint32_t after = target == 0 ? m_Father->m_NodeIndex : GetLastNodeOfSubtree(*m_Hierarchy, siblings[target - 1]->m_NodeIndex);
        MoveRunAfter(*m_Hierarchy, m_NodeIndex, after);
    }
    if (!notify)
        return;
    if (m_Hierarchy != nullptr)
    {
        DispatchHierarchyChange(m_Father->m_Hierarchy, m_Father->m_NodeIndex, HierarchyChangeChildren, false);
        uint64_t order = KindMask(KindBit(ChangeSiblingOrder));
        MarkSubtreeChanged(*m_Hierarchy, m_NodeIndex, order, order);
        QueueHierarchy(*m_Hierarchy);
    }
    SendToGameObject(m_Father, kTransformChildrenChanged);
}

// --- Consistency ---

void Transform::CheckConsistency()
{
    Davor::Component::CheckConsistency();
    float* values[] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x,
                       &m_LocalPosition.y, &m_LocalPosition.z,  &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
    for (float* value : values)
        if (!std::isfinite(*value))
            *value = 0.0f;
    float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf::identity();
    else if (std::fabs(length - 1.0f) >= 1e-5f)
        m_LocalRotation = m_LocalRotation / length;

    if (m_Father != nullptr)
    {
        dynamic_array<Transform*>& siblings = m_Father->m_Children;
        bool listed = false;
        for (Transform* sibling : siblings)
            listed |= sibling == this;
        if (!listed)
            siblings.push_back(this);
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObjectID("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->m_Father != this)
        {
            ErrorStringObjectID("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        bool removed = false;
        for (size_t k = i + 1; k < m_Children.size();)
        {
            if (m_Children[k] == child)
            {
                m_Children.erase(m_Children.begin() + k);
                removed = true;
            }
            else
            {
                ++k;
            }
        }
        if (removed)
            ErrorStringObjectID("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                                child->GetInstanceID());
        ++i;
    }
}

// --- Life cycle ---

void Transform::PushSerializedValuesToNode()
{
    SetLocalTRS(*m_Hierarchy, m_NodeIndex, m_LocalPosition, m_LocalRotation, m_LocalScale);
}

void Transform::AwakeAfterLoad(AwakeMode mode)
{
    Davor::Component::AwakeAfterLoad(mode);
    // A root made at run time joins the current scene.
    if (m_Father == nullptr && m_Scene == nullptr && !IsPersistent())
        if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
            if (LoadedScene* current = scenes->GetActiveScene())
                current->AddRootTransform(*this);
    if (m_Hierarchy == nullptr)
    {
        BuildHierarchy(*this);
        return;
    }
    if (mode == kAwakeDefault)
    {
        SyncFence();
        PushSerializedValuesToNode();
        const TransformHierarchy& h = *m_Hierarchy;
        uint64_t values = h.cachedKindMasks[kCachedPositionMask] | h.cachedKindMasks[kCachedRotationMask] | h.cachedKindMasks[kCachedScaleMask];
        MarkSubtreeChanged(*m_Hierarchy, m_NodeIndex, values | h.cachedKindMasks[kCachedOwnValueMask], values);
        QueueHierarchy(*m_Hierarchy);
    }
}

void Transform::PrepareForDestroy(int32_t mode)
{
    SyncFence();
    if (mode == 1 && m_Hierarchy != nullptr)
        DispatchHierarchyChange(m_Hierarchy, m_NodeIndex, HierarchyChangeDestroyed, true);
    if (m_Father != nullptr)
    {
        Transform* father = m_Father;
        RemoveFromParentChildren();
        if (mode == 1 && m_Hierarchy != nullptr)
        {
            TransformHierarchy& h = *m_Hierarchy;
            uint32_t size = h.deepChildCount[m_NodeIndex];
            int32_t last = int32_t(GetLastNodeOfSubtree(h, m_NodeIndex));
            int32_t at = int32_t(m_NodeIndex);
            for (uint32_t i = 0; i < size; ++i, at = h.nextIndices[at])
            {
                if (Transform* t = h.mainThreadOnlyTransformPointers[at])
                    t->m_Hierarchy = nullptr;
                h.mainThreadOnlyTransformPointers[at] = nullptr;
            }
            uint32_t node = m_NodeIndex;
            UnlinkRun(h, int32_t(node), last);
            AdjustSubtreeSizes(h, h.parentIndices[node], -int32_t(size));
            FreeRun(h, int32_t(node), last);
            DispatchHierarchyChange(&h, father->m_NodeIndex, HierarchyChangeChildren, false);
            SendToGameObject(father, kTransformChildrenChanged);
        }
        m_Father = nullptr;
        return;
    }
    if (m_Hierarchy != nullptr)
    {
        TransformHierarchy* h = m_Hierarchy;
        uint32_t count = h->deepChildCount[0];
        int32_t at = 0;
        for (uint32_t i = 0; i < count; ++i, at = h->nextIndices[at])
        {
            if (Transform* t = h->mainThreadOnlyTransformPointers[at])
                t->m_Hierarchy = nullptr;
            h->mainThreadOnlyTransformPointers[at] = nullptr;
        }
        DestroyHierarchy(h);
    }
}

void Transform::CleanupBeforeDelete()
{
    SyncFence();
    if (m_Hierarchy != nullptr)
    {
        if (m_Father == nullptr && m_NodeIndex == 0)
        {
            DispatchHierarchyChange(m_Hierarchy, 0, HierarchyChangeDestroyed, true);
            PrepareForDestroy(0);
        }
        else
        {
            // Deleted without the destroy preparation: take the subtree out so the tree
            // keeps no pointer to it.
            PrepareForDestroy(1);
        }
    }
    else
    {
        RemoveFromParentChildren();
        m_Father = nullptr;
    }
    // Children that outlive their parent become roots rather than point at freed memory.
    for (Transform* child : m_Children)
        if (child->m_Father == this)
            child->m_Father = nullptr;
    m_Children.clear();
    Davor::Component::CleanupBeforeDelete();
}

// --- Building and dissolving storage ---

void RelinkTransforms(TransformHierarchy& hierarchy, uint32_t node)
{
    uint32_t count = hierarchy.deepChildCount[node];
    int32_t at = int32_t(node);
    for (uint32_t i = 0; i < count && at != -1; ++i, at = hierarchy.nextIndices[at])
    {
        Transform* transform = hierarchy.mainThreadOnlyTransformPointers[at];
        if (transform == nullptr)
            continue;
        transform->SetHierarchyInternal(&hierarchy, uint32_t(at));
        Transform* father = transform->GetParent();
        hierarchy.parentIndices[at] = at == 0 || father == nullptr ? kInvalidNodeIndex : father->GetTransformAccessNoWait().index;
    }
}

namespace
{
struct BuildState
{
    TransformHierarchy* hierarchy;
    uint32_t next;
    dynamic_array<TransformHierarchy*> oldHierarchies{kMemTempAlloc};
};

uint32_t BuildVisit(Transform& transform, uint32_t parent, BuildState& state)
{
    TransformHierarchy& h = *state.hierarchy;
    uint32_t node = state.next++;
    h.parentIndices[node] = parent;
    h.mainThreadOnlyTransformPointers[node] = &transform;
    TransformAccess old = transform.GetTransformAccessNoWait();
    if (old.hierarchy != nullptr)
    {
        SyncHierarchyFence(*old.hierarchy);
        h.localTransforms[node] = old.hierarchy->localTransforms[old.index];
        h.transformType[node] = old.hierarchy->transformType[old.index];
        h.systemChanged[node] = old.hierarchy->systemChanged[old.index];
        h.systemInterested[node] = old.hierarchy->systemInterested[old.index];
        h.hierarchySystemInterested[node] = old.hierarchy->hierarchySystemInterested[old.index];
        if (state.oldHierarchies.empty() || state.oldHierarchies.back() != old.hierarchy)
        {
            bool known = false;
            for (TransformHierarchy* seen : state.oldHierarchies)
                known |= seen == old.hierarchy;
            if (!known)
                state.oldHierarchies.push_back(old.hierarchy);
        }
        transform.SetHierarchyInternal(&h, node);
    }
    else
    {
        SetLocalTRS(h, node, transform.GetSerializedLocalPosition(), transform.GetSerializedLocalRotation(), transform.GetSerializedLocalScale());
        TransformChangeSystemHandle hasChanged = Transform::GetHasChangedSystem();
        uint64_t bit = hasChanged >= 0 ? uint64_t(1) << hasChanged : 0;
        h.systemChanged[node] = bit;
        h.systemInterested[node] = bit;
        h.hierarchySystemInterested[node] = 0;
        transform.SetHierarchyInternal(&h, node);
        RecomputeNodeInterest(transform, h, node);
    }
    h.combinedSystemChanged |= h.systemChanged[node];
    h.combinedSystemInterest |= h.systemInterested[node];
    for (Transform* child : transform.GetChildrenInternal())
        BuildVisit(*child, node, state);
    h.deepChildCount[node] = state.next - node;
    return node;
}
}

void BuildHierarchy(Transform& transform)
{
    Transform* root = &transform;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    uint32_t count = CountSubtree(*root);
    TransformHierarchy* hierarchy = CreateHierarchy(count, root->GetMemoryLabel());
    if (hierarchy == nullptr)
        return;
    TakeFreeNodes(*hierarchy, count);
    BuildState state{hierarchy, 0};
    BuildVisit(*root, kInvalidNodeIndex, state);
    QueueHierarchy(*hierarchy);
    for (TransformHierarchy* old : state.oldHierarchies)
        DestroyHierarchy(old);
    DispatchHierarchyChange(hierarchy, 0, HierarchyChangeNodeMoved, true);
}

void DissolveHierarchy(Transform& root)
{
    TransformHierarchy* h = root.m_Hierarchy;
    if (h == nullptr)
        return;
    SyncHierarchyFence(*h);
    DispatchHierarchyChange(h, 0, HierarchyChangeDissolved, true);
    uint32_t count = h->deepChildCount[0];
    int32_t at = 0;
    for (uint32_t i = 0; i < count; ++i, at = h->nextIndices[at])
    {
        Transform* t = h->mainThreadOnlyTransformPointers[at];
        if (t == nullptr)
            continue;
        const TransformTRS& trs = h->localTransforms[at];
        t->m_LocalPosition = Vector3f(trs.t.x, trs.t.y, trs.t.z);
        t->m_LocalRotation = trs.q;
        t->m_LocalScale = Vector3f(trs.s.x, trs.s.y, trs.s.z);
        t->m_Hierarchy = nullptr;
    }
    DestroyHierarchy(h);
}

void SetHierarchyCapacity(Transform& transform, uint32_t capacity)
{
    TransformHierarchy* old = transform.GetHierarchyNoWait();
    if (old == nullptr)
        return;
    SyncHierarchyFence(*old);
    if (old->capacity == capacity)
        return;
    TransformHierarchy* grown = CopyHierarchyWithCapacity(*old, capacity);
    if (grown == nullptr)
        return;
    RelinkTransforms(*grown, 0);
    DestroyHierarchy(old);
    QueueHierarchy(*grown);
    DispatchHierarchyChange(grown, 0, HierarchyChangeNodeMoved, true);
}

void EnsureCapacity(Transform& transform, uint32_t extra)
{
    TransformHierarchy* h = transform.GetHierarchyNoWait();
    if (h == nullptr)
        return;
    SyncHierarchyFence(*h);
    uint32_t needed = extra + GetUsedNodeCount(*h);
    if (h->capacity < needed)
        SetHierarchyCapacity(transform, needed * 2);
}

bool RegisterTransformClasses()
{
    return RegisterObjectClass<Transform>("Core", &Transform::InitializeClass, nullptr, &Transform::CleanupClass);
}
