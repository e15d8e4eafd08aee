#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(GameObject, 1, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(GameObject)

MessageIdentifier GameObject::kLayersChanged("OnLayersChanged", MessageIdentifier::kNoOptions);
MessageIdentifier GameObject::kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions,
                                               Davor::Component::GetTypeStatic());
MessageIdentifier GameObject::kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions,
                                                  Davor::Component::GetTypeStatic());

namespace
{
constexpr uint8_t kActiveNotComputed = 255;

struct ActiveLists
{
    GameObjectList tagged;
    GameObjectList untagged;
};
ActiveLists* s_ActiveLists = nullptr;
const GameObjectHierarchyAccess* s_HierarchyAccess = nullptr;

GameObject* ParentGameObject(const GameObject& go)
{
    if (s_HierarchyAccess == nullptr)
        return nullptr;
    Davor::Component* transform = go.GetTransformComponent();
    return transform != nullptr ? s_HierarchyAccess->getParent(*transform) : nullptr;
}
} // namespace

const TypeRecord* ComponentPair::GetTypeRecord() const
{
    return TypeRegistry::GetTypeByRuntimeIndex(typeIndex);
}

void SetGameObjectHierarchyAccess(const GameObjectHierarchyAccess* access)
{
    s_HierarchyAccess = access;
}

const GameObjectHierarchyAccess* GetGameObjectHierarchyAccess()
{
    return s_HierarchyAccess;
}

GameObject::GameObject(MemLabelId label, CreationMode mode)
    : EditorExtension(label, mode)
    , m_Component(label)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_ActiveCached(kActiveNotComputed)
    , m_ActivationState(0)
    , m_SupportedMessages(0)
    , m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    // Components are not touched: they leave the list before the game object is deleted.
    m_ActiveGONode.RemoveFromList();
}

void GameObject::InitializeClass()
{
    if (s_ActiveLists == nullptr)
        s_ActiveLists = DAVOR_NEW(ActiveLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    if (s_ActiveLists != nullptr)
    {
        DAVOR_DELETE(s_ActiveLists, kMemBaseObject);
        s_ActiveLists = nullptr;
    }
}

GameObjectList& GameObject::GetActiveTaggedGameObjects()
{
    return s_ActiveLists->tagged;
}

GameObjectList& GameObject::GetActiveUntaggedGameObjects()
{
    return s_ActiveLists->untagged;
}

// --- Activation ---

bool GameObject::IsActive() const
{
    if (m_ActiveCached != kActiveNotComputed)
        return m_ActiveCached != 0;
    bool active = m_IsActive && !IsPersistent();
    m_ActiveCached = active ? 1 : 0;
    if (active)
    {
        if (GameObject* parent = ParentGameObject(*this))
        {
            active = parent->IsActive();
            m_ActiveCached = active ? 1 : 0;
        }
    }
    return active;
}

bool GameObject::IsSelfAndAncestorsActive() const
{
    for (const GameObject* go = this; go != nullptr; go = ParentGameObject(*go))
        if (!go->m_IsActive)
            return false;
    return true;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsDestroying())
    {
        ErrorStringObjectID("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    m_IsActive = true;
    RunActivation(0);
}

void GameObject::Deactivate(int32_t deactivateMode)
{
    if (IsActive())
    {
        m_IsActive = false;
        RunActivation(deactivateMode);
    }
    else
    {
        m_IsActive = false;
    }
}

void GameObject::RefreshActivationAfterParentChange()
{
    if (m_ActiveCached != kActiveNotComputed)
        RunActivation(0);
}

void GameObject::RunActivation(int32_t deactivateMode)
{
    // The whole subtree is switched before any awake runs. The queue keeps IDs so that a
    // component destroyed by an earlier awake is skipped instead of touched.
    dynamic_array<InstanceID> awakeQueue(kMemTempAlloc);
    ActivateAwakeRecursively(deactivateMode, awakeQueue);
    for (InstanceID id : awakeQueue)
        if (Object* object = Object::FindRegisteredObject(id))
            object->AwakeAfterLoad(kAwakeActivation);
}

void GameObject::ActivateAwakeRecursively(int32_t deactivateMode, dynamic_array<InstanceID>& awakeQueue)
{
    if (IsActivating())
    {
        ErrorStringObjectID("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }

    const uint8_t cached = m_ActiveCached;
    bool active;
    bool changed;
    if (cached == kActiveNotComputed)
    {
        active = IsActive();
        changed = true;
    }
    else
    {
        m_ActiveCached = kActiveNotComputed;
        active = IsActive();
        changed = (cached != 0) != active;
    }

    m_ActivationState = (m_ActivationState & kBeingDestroyed) | (active ? kActivatingChildren : kDeactivatingChildren);

    if (s_HierarchyAccess != nullptr)
    {
        if (Davor::Component* transform = GetTransformComponent())
        {
            // The count is read again each time: a child's pass may reparent.
            for (uint32_t i = 0; i < s_HierarchyAccess->getChildCount(*transform); ++i)
                if (GameObject* child = s_HierarchyAccess->getChild(*transform, i))
                    child->ActivateAwakeRecursively(deactivateMode, awakeQueue);
        }
    }

    if (changed)
    {
        m_ActivationState =
            (m_ActivationState & kBeingDestroyed) | (active ? kActivatingComponents : kDeactivatingComponents);
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Davor::Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                awakeQueue.push_back(component->GetInstanceID());
            }
            else
            {
                component->Deactivate(deactivateMode);
            }
        }
        if (active)
            RelinkActiveList();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_ActivationState &= kBeingDestroyed;
}

void GameObject::RelinkActiveList()
{
    m_ActiveGONode.RemoveFromList();
    if (s_ActiveLists == nullptr || !IsActive())
        return;
    (m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged).push_back(m_ActiveGONode);
}

// --- Components ---

int32_t GameObject::GetComponentIndex(const Davor::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int32_t>(i);
    return -1;
}

Davor::Component* GameObject::FindComponentOfType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
        if (pair.typeIndex - type->runtimeTypeIndex < type->descendantCount)
            return pair.component;
    return nullptr;
}

Davor::Component* GameObject::FindComponentOfExactType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

Davor::Component* GameObject::GetTransformComponent() const
{
    return s_HierarchyAccess != nullptr ? FindComponentOfType(s_HierarchyAccess->transformType) : nullptr;
}

void GameObject::AttachComponent(Davor::Component& component)
{
    component.SetGameObjectInternal(this);
    component.SetHideFlags(GetHideFlags());
    SetSupportedMessagesDirty();
    component.AwakeAfterLoad(IsActive() ? kAwakeActivation : kAwakeDefault);
}

void GameObject::AddComponentToList(Davor::Component& component)
{
    m_Component.push_back(ComponentPair::FromComponent(&component));
    AttachComponent(component);
}

void GameObject::InsertComponentFirst(Davor::Component& component)
{
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(&component));
    AttachComponent(component);
}

void GameObject::AppendComponentRaw(Davor::Component& component)
{
    m_Component.push_back(ComponentPair::FromComponent(&component));
    component.SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(uint32_t index)
{
    if (index >= m_Component.size())
        return;
    Davor::Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data(Davor::Component::GetTypeStatic(), component);
    SendMessage(kDidRemoveComponent, data);
    SetSupportedMessagesDirty();
}

void GameObject::ReplaceTransform(Transform& replacement)
{
    Davor::Component* first = GetComponentAtIndex(0);
    if (first == nullptr || !first->Is<Transform>() || &replacement == first || replacement.GetGameObjectPtr() != nullptr ||
        replacement.GetParent() != nullptr || replacement.GetChildCount() != 0)
    {
        ErrorStringObjectID("The Transform can only be replaced by a new, unattached Transform on a game object that has one.",
                            GetInstanceID());
        return;
    }
    Transform& old = *static_cast<Transform*>(first);

    // Work on the links alone: the tree's storage is written back into the transforms here and
    // rebuilt when the replacement is attached.
    if (old.GetHierarchyNoWait() != nullptr)
        DissolveHierarchy(old.GetRoot());

    const Vector3f position = old.GetSerializedLocalPosition();
    replacement.SetSerializedLocalValues(position, old.GetSerializedLocalRotation(), old.GetSerializedLocalScale());
    if (Transform* parent = old.GetParent())
    {
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        std::replace(siblings.begin(), siblings.end(), &old, &replacement);
        replacement.SetFatherInternal(parent);
        old.SetFatherInternal(nullptr);
    }
    std::swap(replacement.GetChildrenInternal(), old.GetChildrenInternal());
    for (Transform* child : replacement.GetChildrenInternal())
        if (child != nullptr)
            child->SetFatherInternal(&replacement);

    m_Component[0] = ComponentPair::FromComponent(&replacement);
    old.SetGameObjectInternal(nullptr);
    if (replacement.Is<UI::RectTransform>())
        static_cast<UI::RectTransform&>(replacement).SetAnchoredPosition(Vector2f(position.x, position.y));
    AttachComponent(replacement);
    DeleteObjectImmediately(&old);
}

// --- Layer, tag, name ---

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessage(kLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveGONode.IsInList())
        RelinkActiveList();
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name != nullptr ? name : "", GetMemoryLabel());
}

// --- Messages ---

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if ((GetCallRestrictionFlags() & kDisallowSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    const MessageHandler& handler = GetMessageHandler();
    // The count is read again each time: a handler may remove components.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair pair = m_Component[i];
        if (pair.component != nullptr)
            handler.Deliver(pair.component, pair.typeIndex, message, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr && handler.IsSupported(pair.typeIndex, message) &&
            handler.CanHandleByIndex(pair.component, pair.typeIndex, message))
            return true;
    return false;
}

void GameObject::SetSupportedMessagesDirty()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            mask |= m_Component[i].component->GetSupportedMessages();
    m_SupportedMessages = mask;
    if (mask != oldMask)
        for (size_t i = 0; i < m_Component.size(); ++i)
            if (m_Component[i].component != nullptr)
                m_Component[i].component->SupportedMessagesChanged(mask);
}

// --- Object operations ---

void GameObject::CopyStateForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    SetName(source.GetName());
    m_ActiveCached = kActiveNotComputed;
}

void GameObject::AwakeAfterLoad(AwakeMode mode)
{
    if (mode == kAwakeLoadedFromFile)
        m_ActiveCached = kActiveNotComputed;
    SetSupportedMessagesDirty();
    RelinkActiveList();
}

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetHideFlags(uint32_t flags)
{
    EditorExtension::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
}

void GameObject::CheckConsistency()
{
    const InstanceID self = GetInstanceID();

    // Duplicate entries of one component: the first stays.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const InstanceID id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const InstanceID other =
                m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (other != id)
            {
                ++j;
                continue;
            }
            const TypeRecord* type = m_Component[j].GetTypeRecord();
            core::string text = FormatString(
                "Object %s (named '%s') has multiple entries of the same %s component. Removing it!", GetClassName(),
                GetName(), type != nullptr ? type->className : "");
            ErrorStringObjectID(text.c_str(), self);
            m_Component.erase(m_Component.begin() + j);
        }
    }

    // Components that are neither alive nor loadable.
    for (size_t i = 0; i < m_Component.size();)
    {
        Davor::Component* component = m_Component[i].component;
        if (component == nullptr || Object::FindRegisteredObject(component->GetInstanceID()) != component)
        {
            ErrorStringObjectID("Component could not be loaded when loading game object. Cleaning up!", self);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        m_Component[i].typeIndex = component->GetRuntimeTypeIndex();
        ++i;
    }

    // Back-references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Davor::Component* component = m_Component[i].component;
        if (component->GetGameObjectPtr() == nullptr)
        {
            core::string text =
                FormatString("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName());
            ErrorStringObjectID(text.c_str(), self);
            component->SetGameObjectInternal(this);
        }
        else if (component->GetGameObjectPtr() != this)
        {
            core::string text =
                FormatString("Component (%s) added to multiple GameObjects! Removing it!", component->GetClassName());
            ErrorStringObjectID(text.c_str(), self);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }

    ApplyTransformRule();
}

namespace
{
// Gives the winner the loser's place under its parent (or drops the loser there when the
// winner has a parent already) and the loser's children it lacks; the loser ends unlinked.
void MergeTransformInto(Transform& winner, Transform& loser, bool copyValues)
{
    if (copyValues)
    {
        const Vector3f position = loser.GetSerializedLocalPosition();
        winner.SetSerializedLocalValues(position, loser.GetSerializedLocalRotation(), loser.GetSerializedLocalScale());
        if (winner.Is<UI::RectTransform>())
            static_cast<UI::RectTransform&>(winner).SetAnchoredPosition(Vector2f(position.x, position.y));
    }
    if (Transform* parent = loser.GetParent())
    {
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        Transform** place = std::find(siblings.begin(), siblings.end(), &loser);
        if (place != siblings.end())
        {
            if (winner.GetParent() == nullptr && &winner != parent)
            {
                *place = &winner;
                winner.SetFatherInternal(parent);
            }
            else
            {
                siblings.erase(place);
            }
        }
        loser.SetFatherInternal(nullptr);
    }
    dynamic_array<Transform*>& children = winner.GetChildrenInternal();
    for (Transform* child : loser.GetChildrenInternal())
    {
        if (child == nullptr || child == &winner)
            continue;
        if (std::find(children.begin(), children.end(), child) == children.end())
            children.push_back(child);
        child->SetFatherInternal(&winner);
    }
    loser.GetChildrenInternal().clear();
}
} // namespace

void GameObject::ApplyTransformRule()
{
    if (s_HierarchyAccess == nullptr)
        return;
    const TypeRecord* transformType = s_HierarchyAccess->transformType;
    const InstanceID self = GetInstanceID();
    auto isTransform = [&](const ComponentPair& pair) {
        return pair.typeIndex - transformType->runtimeTypeIndex < transformType->descendantCount;
    };

    int32_t kept = -1;
    uint32_t found = 0;
    bool mergedDifferentClasses = false;
    bool stopped = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!isTransform(m_Component[i]))
        {
            ++i;
            continue;
        }
        ++found;
        if (kept < 0)
        {
            kept = static_cast<int32_t>(i++);
            continue;
        }
        // Merging needs the engine's transforms and their links only, before any storage exists.
        Davor::Component* keptComponent = m_Component[kept].component;
        Davor::Component* laterComponent = m_Component[i].component;
        if (IsPersistent() || !keptComponent->Is<Transform>() || !laterComponent->Is<Transform>())
        {
            stopped = true;
            break;
        }
        Transform& keptTransform = *static_cast<Transform*>(keptComponent);
        Transform& later = *static_cast<Transform*>(laterComponent);
        if (keptTransform.GetHierarchyNoWait() != nullptr || later.GetHierarchyNoWait() != nullptr)
        {
            stopped = true;
            break;
        }

        const bool sameClass = m_Component[kept].typeIndex == m_Component[i].typeIndex;
        if (sameClass || mergedDifferentClasses || keptTransform.Is<UI::RectTransform>())
        {
            MergeTransformInto(keptTransform, later, !sameClass && !mergedDifferentClasses);
            mergedDifferentClasses |= !sameClass;
            later.SetGameObjectInternal(nullptr);
            m_Component.erase(m_Component.begin() + i);
        }
        else
        {
            MergeTransformInto(later, keptTransform, true);
            mergedDifferentClasses = true;
            keptTransform.SetGameObjectInternal(nullptr);
            m_Component.erase(m_Component.begin() + kept);
            kept = static_cast<int32_t>(i - 1);
        }
    }

    if (found == 0)
    {
        ErrorStringObjectID("Transform component could not be found on game object. Adding one!", self);
        Davor::Component* added = AddComponentOfClass(*this, transformType);
        const int32_t index = added != nullptr ? GetComponentIndex(added) : -1;
        if (index > 0)
        {
            const ComponentPair pair = m_Component[index];
            m_Component.erase(m_Component.begin() + index);
            m_Component.insert(m_Component.begin(), pair);
        }
        return;
    }

    if (kept > 0 && !stopped)
    {
        const ComponentPair pair = m_Component[kept];
        m_Component.erase(m_Component.begin() + kept);
        m_Component.insert(m_Component.begin(), pair);
    }

    if (found > 1)
    {
        if (stopped)
            ErrorStringObjectID("Prefab has multiple Transform components! Removing them automatically would not be safe.", self);
        else
            ErrorStringObjectID("GameObject has multiple Transform components! Merged into single one.", self);
    }
}
