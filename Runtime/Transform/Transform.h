// Transform: the component that places a game object in the scene — local position, rotation
// and scale relative to its parent, the parent and the ordered children. While live, the values
// sit in the node of its tree's TransformHierarchy; the component keeps the tree links and a
// serialized copy of the local values used before a hierarchy exists and for loading and saving.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class LoadedScene;
class MessageHandler;

// Transfer option bit: a copy of the object in memory, whose object links are not stored.
inline constexpr uint32_t kTransferCopyInMemory = 0x4000;

class Transform : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(Transform, Davor::Component)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    enum SetParentOption
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
        kRelinkOnly = 8, // only m_Father and the children lists: no storage move, no marking, no messages
    };

    Transform(MemLabelId label, CreationMode mode);
    ~Transform() override;

    // Class start-up: both change dispatchers, the hasChanged system, the game object's access
    // to the tree. Shutdown releases them.
    static void InitializeClass();
    static void CleanupClass();
    // "OnDidAddComponent" and "OnDidRemoveComponent"; between the handler table's
    // initialisation and its resolution.
    static void RegisterMessageHandlers(MessageHandler& handler);

    void CleanupBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // --- Storage ---
    TransformAccess GetTransformAccess();
    TransformAccess GetTransformAccessNoWait() const { return TransformAccess{m_Hierarchy, m_NodeIndex}; }
    TransformHierarchy* GetHierarchyNoWait() const { return m_Hierarchy; }
    void SetHierarchyInternal(TransformHierarchy* hierarchy, uint32_t index)
    {
        m_Hierarchy = hierarchy;
        m_NodeIndex = index;
    }
    void QueueHierarchyForDispatch();

    // --- Local values ---
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order = kDefaultRotationOrder);
    Vector3f GetLocalEulerAngles(RotationOrder order = kDefaultRotationOrder);

    // Variants for engine systems that notify on their own (no queueing).
    void SetLocalPositionExcept(const Vector3f& position, uint64_t excludedSystems);
    void SetLocalPositionWithSystems(const Vector3f& position, uint64_t extraSystems);
    void SetLocalRotationWithSystems(const Quaternionf& rotation, uint64_t extraSystems);
    void SetLocalScaleWithSystems(const Vector3f& scale, uint64_t extraSystems);

    // --- World values ---
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Matrix4x4f GetLocalToWorldMatrix();
    void GetLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Matrix3x3f GetWorldScaleMatrix();
    Vector3f GetLossyScale();
    uint32_t GetWorldTransformType();
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f TransformVector(const Vector3f& vector);
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformPoint(const Vector3f& point);
    Vector3f InverseTransformDirection(const Vector3f& direction);

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithLocalOffset(const Vector3f& target, const Vector3f& localOffset);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);

    // --- Tree ---
    Transform* GetParent() const { return m_Father; }
    uint32_t GetChildCount() const { return uint32_t(m_Children.size()); }
    Transform& GetChild(uint32_t index) const { return *m_Children[index]; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    void SetFatherInternal(Transform* father) { m_Father = father; }

    bool SetParent(Transform* newParent, uint32_t options = kWorldPositionStays);
    void SetSiblingIndex(int32_t index, bool notify = true);
    int32_t GetSiblingIndex() const;
    Transform& GetRoot();

    // Scene membership of root transforms (kept by the scene manager): the scene whose root list
    // holds this transform, null when none.
    LoadedScene* GetScene() const { return m_Scene; }
    void SetSceneInternal(LoadedScene* scene) { m_Scene = scene; }
    ListNode<Transform>& GetSceneRootNode() { return m_SceneRootNode; }
    // Leaves the scene's root list and forgets the scene.
    void DetachFromSceneRoots();
    bool IsChildOf(const Transform& ancestor) const;
    int32_t GetDepth() const;

    // To the game object, then to each child's subtree in order: pre-order, parent first.
    void BroadcastMessage(const MessageIdentifier& message, MessageData& data);

    bool GetHasChanged();
    void SetHasChanged(bool value);
    static TransformChangeSystemHandle GetHasChangedSystem() { return s_HasChangedSystem; }

    // Before a game object tree is deleted (mode 1 from the destroy path).
    void PrepareForDestroy(int32_t mode);

    // The serialized local values (the live ones while no hierarchy exists).
    const Vector3f& GetSerializedLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetSerializedLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetSerializedLocalScale() const { return m_LocalScale; }
    void SetSerializedLocalValues(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
    {
        m_LocalPosition = position;
        m_LocalRotation = rotation;
        m_LocalScale = scale;
    }

    // The stored fields, run by every transfer visitor (defined in TransformTransfer.h). Besides
    // the common contract the visitor offers `uint32_t GetFlags() const`, its option word; with
    // kTransferCopyInMemory the child and parent links are left out.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static MessageIdentifier kBeforeTransformParentChanged;
    static MessageIdentifier kTransformParentChanged;
    static MessageIdentifier kTransformChildrenChanged;

private:
    friend void BuildHierarchy(Transform& transform);
    friend void DissolveHierarchy(Transform& root);

    void SyncFence();
    void RemoveFromParentChildren();
    void PushSerializedValuesToNode();

    TransformHierarchy* m_Hierarchy;
    uint32_t m_NodeIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    LoadedScene* m_Scene;
    ListNode<Transform> m_SceneRootNode;

    static TransformChangeSystemHandle s_HasChangedSystem;
};

// Builds the hierarchy of the whole tree the transform belongs to from the transform objects'
// links (pre-order numbering), queues it and sends node-moved for every node.
void BuildHierarchy(Transform& transform);
// Copies every node's local values back into its transform and frees the hierarchy.
void DissolveHierarchy(Transform& root);
// Points every transform of the node's subtree at its (hierarchy, node).
void RelinkTransforms(TransformHierarchy& hierarchy, uint32_t node);
// Reallocates the tree's hierarchy with the capacity, renumbering nodes in node order.
void SetHierarchyCapacity(Transform& transform, uint32_t capacity);
// Room for `extra` more nodes; grows to twice what is needed.
void EnsureCapacity(Transform& transform, uint32_t extra);

// Registers Transform with its class start-up and shutdown; before the types are numbered.
bool RegisterTransformClasses();
