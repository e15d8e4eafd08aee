// GameObject: the scene entity. A named object with a layer, a tag and its own active flag that
// owns an ordered list of components, the Transform first. It is active in hierarchy only when
// it and all its ancestors are active; the activation pass switches the components of a whole
// subtree on and off, and messages are delivered to the components that handle them.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

// One entry of a game object's component list. The class's runtime type index is kept beside
// the pointer so that lookups by class never touch the component.
struct ComponentPair
{
    RuntimeTypeIndex typeIndex = 0;
    Davor::Component* component = nullptr;

    static ComponentPair FromComponent(Davor::Component* c)
    {
        return ComponentPair{c != nullptr ? c->GetRuntimeTypeIndex() : 0, c};
    }
    const TypeRecord* GetTypeRecord() const;
};

// A component reference is stored alone; reading or remapping it refreshes the type index.
// An object that is not a component reads as null.
template <>
struct SerializeTraits<ComponentPair> : SerializeTraitsBase<ComponentPair>
{
    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction>
    static void Transfer(ComponentPair& data, TransferFunction& transfer)
    {
        const InstanceID before = data.component != nullptr ? data.component->GetInstanceID() : kInstanceIDNone;
        PPtr<Davor::Component> component = PPtr<Davor::Component>::FromInstanceID(before);
        transfer.Transfer(component, "component");
        if (component.GetInstanceID() != before)
            data = ComponentPair::FromComponent(component.Get());
    }
};

// The list form of stored version 4 and older: the class ID (ignored) and the reference.
struct LegacyComponentPair
{
    int32_t classID = 0;
    PPtr<Davor::Component> component;
};

template <>
struct SerializeTraits<LegacyComponentPair> : SerializeTraitsBase<LegacyComponentPair>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(LegacyComponentPair& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.classID, "first");
        transfer.Transfer(data.component, "second");
    }
};

// How a game object reaches the transform hierarchy; the Transform unit installs it. Until it
// is installed a game object has no parent and no children.
struct GameObjectHierarchyAccess
{
    const TypeRecord* transformType;
    GameObject* (*getParent)(Davor::Component& transform);
    uint32_t (*getChildCount)(Davor::Component& transform);
    GameObject* (*getChild)(Davor::Component& transform, uint32_t index);
};
void SetGameObjectHierarchyAccess(const GameObjectHierarchyAccess* access);
const GameObjectHierarchyAccess* GetGameObjectHierarchyAccess();

using GameObjectList = List<GameObject>;
class Transform;

class GameObject : public EditorExtension
{
    DAVOR_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
public:
    enum ActivationState : int32_t
    {
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
        kActivationInProgressMask = 15,
    };

    // Declared with the class.
    static MessageIdentifier kLayersChanged;
    static MessageIdentifier kDidAddComponent;
    static MessageIdentifier kDidRemoveComponent;

    GameObject(MemLabelId label, CreationMode mode);
    ~GameObject() override;

    // Class callbacks: create / free the two active lists.
    static void InitializeClass();
    static void CleanupClass();
    // List 0: active game objects with a tag; list 1: untagged ones.
    static GameObjectList& GetActiveTaggedGameObjects();
    static GameObjectList& GetActiveUntaggedGameObjects();

    // --- Activation ---
    bool IsActive() const;
    // The handle of the scene of the root transform, else of the active scene; -1 when none
    // (defined with the scene manager).
    int32_t GetSceneHandle() const;
    bool IsSelfAndAncestorsActive() const;
    bool IsSelfActive() const { return m_IsActive; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int32_t deactivateMode);
    void RefreshActivationAfterParentChange();
    int32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationInProgressMask) != 0; }
    bool IsDestroying() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    // Set by the destruction pass; never cleared.
    void MarkBeingDestroyed() { m_ActivationState |= kBeingDestroyed; }

    // --- Components ---
    uint32_t GetComponentCount() const { return static_cast<uint32_t>(m_Component.size()); }
    Davor::Component* GetComponentAtIndex(uint32_t index) const
    {
        return index < m_Component.size() ? m_Component[index].component : nullptr;
    }
    RuntimeTypeIndex GetComponentTypeIndexAtIndex(uint32_t index) const { return m_Component[index].typeIndex; }
    int32_t GetComponentIndex(const Davor::Component* component) const;
    Davor::Component* FindComponentOfType(const TypeRecord* type) const;
    Davor::Component* FindComponentOfExactType(const TypeRecord* type) const;
    template <typename T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentOfType(T::GetTypeStatic()));
    }
    // The first Transform-derived component (null while none or no hierarchy is installed).
    Davor::Component* GetTransformComponent() const;
    dynamic_array<ComponentPair>& GetComponentContainerInternal() { return m_Component; }

    void AddComponentToList(Davor::Component& component);
    void InsertComponentFirst(Davor::Component& component);
    // Appends and sets the owner only: no hide flags, mask or awake (objects built by hand).
    void AppendComponentRaw(Davor::Component& component);
    void RemoveComponentAtIndex(uint32_t index);
    // A Transform-derived component takes the place of the Transform at index 0: its local values,
    // its place under the parent and its children. The old one is deleted.
    void ReplaceTransform(Transform& replacement);

    // --- Layer, tag, name ---
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Stores the tag and moves an active game object to the list of its tag kind.
    void SetTag(uint16_t tag);
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    // --- Messages ---
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void SetSupportedMessagesDirty();

    void CopyStateForClone(const GameObject& source);

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SetHideFlags(uint32_t flags) override;

    bool IsInActiveList() const { return m_ActiveGONode.IsInList(); }

    // The stored form (version 6), for every transfer visitor.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    void AttachComponent(Davor::Component& component);
    // One Transform, first in the list: merges extra ones, adds a missing one.
    void ApplyTransformRule();
    void RelinkActiveList();
    void RunActivation(int32_t deactivateMode);
    void ActivateAwakeRecursively(int32_t deactivateMode, dynamic_array<InstanceID>& awakeQueue);

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_ActiveCached;
    int32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    if ((transfer.GetFlags() & kSerializeForInMemoryCopy) == 0)
    {
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(4))
        {
            dynamic_array<LegacyComponentPair> legacy(kMemTempAlloc);
            transfer.Transfer(legacy, "m_Component", kComponentReferenceMetaFlags);
            for (const LegacyComponentPair& entry : legacy)
                if (Davor::Component* component = entry.component.Get())
                    m_Component.push_back(ComponentPair::FromComponent(component));
        }
        else
        {
            transfer.Transfer(m_Component, "m_Component", kComponentReferenceMetaFlags);
        }
        transfer.Align();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    core::string name(m_Name.c_str(), kMemTempAlloc);
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if (transfer.IsReading())
    {
        // Stored bytes other than 0 and 1 are not valid bools: look at the byte, not the bool.
        uint8_t raw;
        std::memcpy(&raw, &m_IsActive, 1);
        m_IsActive = raw != 0;
    }
}
