#include "Runtime/GameCode/DestroyObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr uint32_t kNoImmediateDestruction = 1;
constexpr uint32_t kHideFlagDontDestroyNow = 64;
constexpr int32_t kDeactivateForComponentDestroy = 1;
constexpr int32_t kDeactivateForGameObjectDestroy = 2;
constexpr int32_t kDelayedDestroyFlags = 67;

const char kMultipleDestroy[] = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectBusy[] = "Cannot destroy GameObject while it is being activated or deactivated.";

Transform* TransformOf(GameObject& go)
{
    Davor::Component* transform = go.GetTransformComponent();
    return transform != nullptr && transform->Is<Transform>() ? static_cast<Transform*>(transform) : nullptr;
}

bool CanDestroyComponent(Davor::Component& component, bool skipRemovalCheck)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
        return true;
    const InstanceID context = component.GetInstanceID();
    if ((GetCallRestrictionFlags() & kNoImmediateDestruction) != 0)
    {
        ErrorStringObjectID("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
                            "OnValidate. You must use Destroy instead.",
                            context);
        return false;
    }
    if (go->IsDestroying())
    {
        ErrorString(kMultipleDestroy);
        return false;
    }
    if (go->IsActivating())
    {
        ErrorStringObjectID("Cannot destroy Component while GameObject is being activated or deactivated.", go->GetInstanceID());
        return false;
    }
    if (!skipRemovalCheck)
    {
        core::string error(kMemTempAlloc);
        if (!CanRemoveComponent(component, &error))
        {
            ErrorStringObjectID(error.c_str(), context);
            return false;
        }
    }
    if (component.Is<Transform>())
    {
        const char* className = component.GetTypeRecord()->GetName();
        ErrorStringObjectID(FormatString("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
                                         "game object instead. Destroying the %s component is not allowed.",
                                         className, go->GetName(), className)
                                .c_str(),
                            context);
        return false;
    }
    return true;
}

bool CanDestroyGameObject(GameObject& go)
{
    const InstanceID context = go.GetInstanceID();
    if ((GetCallRestrictionFlags() & kNoImmediateDestruction) != 0)
    {
        ErrorStringObjectID("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or "
                            "OnValidate. You must use Destroy instead.",
                            context);
        return false;
    }
    if (go.IsDestroying())
    {
        ErrorString(kMultipleDestroy);
        return false;
    }
    if (go.IsActivating())
    {
        ErrorStringObjectID(kGameObjectBusy, context);
        return false;
    }
    if (Transform* transform = TransformOf(go))
    {
        Transform* parent = transform->GetParent();
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject != nullptr &&
            (parentObject->GetActivationState() & (GameObject::kActivatingChildren | GameObject::kDeactivatingChildren)) != 0)
        {
            ErrorStringObjectID("Cannot destroy GameObject while it's parent is being activated or deactivated.", context);
            return false;
        }
    }
    return true;
}

bool StillAlive(InstanceID id, const Object* object)
{
    return Object::FindRegisteredObject(id) == object;
}

void DestroyComponent(Davor::Component& component)
{
    const InstanceID id = component.GetInstanceID();
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
    {
        component.WillRemove();
        if (StillAlive(id, &component))
            DeleteObjectImmediately(&component);
        return;
    }
    if (go->IsActive())
    {
        component.Deactivate(kDeactivateForComponentDestroy);
        if (!StillAlive(id, &component))
            return;
    }
    component.WillRemove();
    if (!StillAlive(id, &component))
        return;
    const int32_t index = go->GetComponentIndex(&component);
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        go->RemoveComponentAtIndex(static_cast<uint32_t>(index));
    DeleteObjectImmediately(&component);
}

// Marks the subtree, parent before children, and counts what the batches will hold.
void MarkForDestruction(GameObject& go, uint32_t& count)
{
    if (go.IsActivating())
    {
        ErrorStringObjectID(kGameObjectBusy, go.GetInstanceID());
        return;
    }
    go.MarkBeingDestroyed();
    for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
        if (Davor::Component* component = go.GetComponentAtIndex(i))
            component->WillRemove();
    count += go.GetComponentCount() + 1;
    if (Transform* transform = TransformOf(go))
        for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                MarkForDestruction(*child, count);
}

class BatchCollector
{
public:
    BatchCollector() : m_Batch(BatchDelete::Open(BatchDelete::kMaxBatchSize)) {}
    ~BatchCollector() { BatchDelete::HandOver(m_Batch); }

    void Add(Object& object)
    {
        if (m_Batch->IsFull())
        {
            BatchDelete::HandOver(m_Batch);
            m_Batch = BatchDelete::Open(BatchDelete::kMaxBatchSize);
        }
        m_Batch->Add(&object);
    }

private:
    BatchDelete* m_Batch;
};

// Children's subtrees first, then the components in list order, then the game object.
void Collect(GameObject& go, BatchCollector& batches)
{
    if (Transform* transform = TransformOf(go))
    {
        // Copied: the transform's child list is read while the objects are still intact.
        dynamic_array<GameObject*> children(kMemTempAlloc);
        for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                children.push_back(child);
        for (GameObject* child : children)
            Collect(*child, batches);
    }
    if (go.IsActivating())
    {
        ErrorStringObjectID(kGameObjectBusy, go.GetInstanceID());
        return;
    }
    for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
        if (Davor::Component* component = go.GetComponentAtIndex(i))
            batches.Add(*component);
    batches.Add(go);
}

void DestroyGameObject(GameObject& go)
{
    go.Deactivate(kDeactivateForGameObjectDestroy);
    uint32_t count = 0;
    MarkForDestruction(go, count);
    if (Transform* transform = TransformOf(go))
        if (transform->GetParent() != nullptr)
            transform->PrepareForDestroy(1);
    if (count == 0)
        return;
    BatchCollector batches;
    Collect(go, batches);
}

bool DestroyLater(Object* object, void*)
{
    DestroyObjectChecked(object, false);
    return false;
}
} // namespace

bool CanDestroyObject(Object* object, bool skipRemovalCheck)
{
    if (object == nullptr)
        return true;
    if (object->Is<Davor::Component>())
        return CanDestroyComponent(*static_cast<Davor::Component*>(object), skipRemovalCheck);
    if (object->Is<GameObject>())
        return CanDestroyGameObject(*static_cast<GameObject*>(object));
    return true;
}

void DestroyObjectUnchecked(Object* object)
{
    if (object == nullptr)
        return;
    if (object->Is<Davor::Component>())
        DestroyComponent(*static_cast<Davor::Component*>(object));
    else if (object->Is<GameObject>())
        DestroyGameObject(*static_cast<GameObject*>(object));
    else
        DeleteObjectImmediately(object);
}

bool DestroyObjectChecked(Object* object, bool skipRemovalCheck)
{
    if (!CanDestroyObject(object, skipRemovalCheck))
        return false;
    DestroyObjectUnchecked(object);
    return true;
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (object == nullptr || manager == nullptr)
        return;
    manager->CallDelayed(&DestroyLater, object->GetInstanceID(), nullptr, nullptr, kDelayedDestroyFlags, delay, 0.0f);
}

bool CheckDestroyAllowedNow(Object* object)
{
    if (object != nullptr && (object->GetHideFlags() & kHideFlagDontDestroyNow) != 0)
    {
        ErrorStringObjectID(FormatString("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(), object->GetInstanceID());
        return false;
    }
    return true;
}
