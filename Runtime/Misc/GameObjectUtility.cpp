#include "Runtime/Misc/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
void SetError(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error = text;
}

const TypeRecord* ComponentType()
{
    return Davor::Component::GetTypeStatic();
}

// The first component of the game object whose class derives from type.
Davor::Component* FindDerived(const GameObject& go, const TypeRecord* type)
{
    return go.FindComponentOfType(type);
}

bool PendingDerivesFrom(const ComponentAddRequestList& pending, const TypeRecord* type)
{
    for (const ComponentAddRequest& request : pending)
        if (request.type->IsDerivedFrom(type))
            return true;
    return false;
}

// "Adding component failed. Add required component of type 'A' or 'B' to the game object 'g' first."
core::string RequirementMessage(const TypeRecord* required, const GameObject& go)
{
    dynamic_array<const TypeRecord*> concrete(kMemTempAlloc);
    TypeRegistry::FindAllDerivedTypes(required, concrete, true);
    core::string list(kMemTempAlloc);
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i > 0)
            list += " or ";
        list += "'";
        list += concrete[i]->GetName();
        list += "'";
    }
    return FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.", list.c_str(),
                        go.GetName());
}
} // namespace

bool CollectComponentsToAdd(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, ComponentAddRequestList& output,
                            ComponentAddRequestList& pending, core::string* error)
{
    if (go.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(ComponentType()))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", type->GetName()));
        return false;
    }
    const ComponentTypeList& conflicts = FindConflictingComponents(type);
    for (const TypeRecord* conflict : conflicts)
    {
        if (Davor::Component* existing = FindDerived(go, conflict))
        {
            SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                         type->GetName(), go.GetName(), existing->GetTypeRecord()->GetName()));
            return false;
        }
    }
    for (const TypeRecord* conflict : conflicts)
    {
        if (PendingDerivesFrom(pending, conflict))
        {
            SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!", type->GetName(),
                                         go.GetName(), conflict->GetName()));
            return false;
        }
    }
    if (FindDerived(go, type) != nullptr && !IsMultipleComponentAllowed(type))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                     type->GetName(), go.GetName()));
        return false;
    }
    if (type->IsAbstract())
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                                     type->GetName(), type->GetName()));
        return false;
    }
    pending.push_back(ComponentAddRequest{type, scriptClass});

    // Copied: a recursion may fill the table of another class but never changes this one, yet the
    // reference must not be held across calls that could grow the tables' storage.
    ComponentTypeList required(FindRequiredComponents(type), kMemTempAlloc);
    for (const TypeRecord* requirement : required)
    {
        if (FindDerived(go, requirement) != nullptr || PendingDerivesFrom(pending, requirement))
            continue;
        if (requirement->IsAbstract())
        {
            SetError(error, RequirementMessage(requirement, go));
            return false;
        }
        if (!CollectComponentsToAdd(go, requirement, nullptr, output, pending, error))
            return false;
    }
    output.push_back(ComponentAddRequest{type, scriptClass});
    return true;
}

Davor::Component* AddComponent(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    ComponentAddRequestList output(kMemTempAlloc);
    ComponentAddRequestList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(go, type, scriptClass, output, pending, error) || output.empty())
        return nullptr;

    // When one creation fails, the components already added for this request are taken off
    // again: otherwise a component would be left without the requirement it was added for.
    dynamic_array<InstanceID> added(kMemTempAlloc);
    Davor::Component* last = nullptr;
    for (const ComponentAddRequest& request : output)
    {
        core::string text(kMemTempAlloc);
        last = AddComponentWithScriptClass(go, request.type, request.scriptClass, error != nullptr ? &text : nullptr);
        if (error != nullptr)
            *error += text;
        if (last == nullptr)
        {
            for (size_t i = added.size(); i-- > 0;)
                if (Object* component = Object::FindRegisteredObject(added[i]))
                    DestroyObjectUnchecked(component);
            return nullptr;
        }
        added.push_back(last->GetInstanceID());
    }
    return last;
}

namespace
{
enum class AttachSteps
{
    WithMessage,
    Quiet,
};

Davor::Component* CreateAndAttach(GameObject& go, const TypeRecord* type, core::string* error, AttachSteps steps)
{
    Object* created = Object::CreateByType(ComponentType(), type, kInstanceIDNone, kMemBaseObject, CreationMode::Default);
    if (created == nullptr)
    {
        SetError(error, FormatString("Failure to create component of type '%s' (0x%08X)", type->GetName(), static_cast<uint32_t>(type->GetClassID())));
        return nullptr;
    }
    Davor::Component* component = static_cast<Davor::Component*>(created);
    const InstanceID id = component->GetInstanceID();
    if (steps == AttachSteps::WithMessage && type->IsDerivedFrom(Transform::GetTypeStatic()))
        go.InsertComponentFirst(*component);
    else
        go.AddComponentToList(*component);
    // Attaching and resetting may run code that destroys the component.
    if (Object::FindRegisteredObject(id) != component)
        return nullptr;
    component->Reset();
    if (Object::FindRegisteredObject(id) != component)
        return nullptr;
    component->ResetWithScriptCallback();
    if (Object::FindRegisteredObject(id) != component)
        return nullptr;
    if (steps == AttachSteps::WithMessage)
    {
        MessageData data(ComponentType(), component);
        go.SendMessage(GameObject::kDidAddComponent, data);
    }
    component->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    return Object::FindRegisteredObject(id) == component ? component : nullptr;
}
} // namespace

Davor::Component* AddComponentUnchecked(GameObject& go, const TypeRecord* type, ScriptingClassHandle, const void*, core::string* error)
{
    if (type == nullptr)
        return nullptr;
    if (type->IsDerivedFrom(Transform::GetTypeStatic()) && go.GetTransformComponent() != nullptr)
    {
        // A game object holds one transform; replacing it by another transform class is not
        // available, so any second transform is refused.
        SetError(error, FormatString("Can't add a %s component because one is already added.", type->GetName()));
        return nullptr;
    }
    return CreateAndAttach(go, type, error, AttachSteps::WithMessage);
}

Davor::Component* AddComponentWithScriptClass(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, core::string* error)
{
    return AddComponentUnchecked(go, type, scriptClass, nullptr, error);
}

Davor::Component* AddComponentOfClass(GameObject& go, const TypeRecord* type)
{
    if (type == nullptr)
        return nullptr;
    return CreateAndAttach(go, type, nullptr, AttachSteps::Quiet);
}

Davor::Component* AddComponentByName(GameObject& go, const char* className, core::string* error)
{
    if (className == nullptr)
        return nullptr;
    static const char kPrefix[] = "DavorEngine.";
    if (std::strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;
    const TypeRecord* type = TypeRegistry::FindTypeByName(className);
    if (type != nullptr && type->IsDerivedFrom(ComponentType()))
        return AddComponent(go, type, nullptr, error);
    if (type != nullptr)
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    else
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className));
    return nullptr;
}

bool CanRemoveComponentReplacing(Davor::Component& component, const TypeRecord* replacement, core::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const TypeRecord* type = component.GetTypeRecord();
    if (type == Transform::GetTypeStatic())
    {
        SetError(error, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game "
                                     "object instead. Destroying the transform component is not allowed.",
                                     go->GetName()));
        return false;
    }
    core::string dependents(kMemTempAlloc);
    bool anyDependent = false;
    int sameKind = 0;
    for (uint32_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Davor::Component* other = go->GetComponentAtIndex(i);
        if (other == nullptr)
            continue;
        const TypeRecord* otherType = other->GetTypeRecord();
        for (const TypeRecord* required : FindRequiredComponents(otherType))
        {
            if (type->IsDerivedFrom(required) && (replacement == nullptr || !replacement->IsDerivedFrom(required)))
            {
                if (anyDependent)
                    dependents += ", ";
                dependents += otherType->GetName();
                anyDependent = true;
                break;
            }
        }
        if (otherType == type)
            ++sameKind;
    }
    if (sameKind < 2 && anyDependent)
    {
        SetError(error, FormatString("Can't remove %s because %s depends on it", type->GetName(), dependents.c_str()));
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

bool CanRemoveComponent(Davor::Component& component, core::string* error)
{
    const TypeRecord* transform = Transform::GetTypeStatic();
    return CanRemoveComponentReplacing(component, component.GetTypeRecord()->IsDerivedFrom(transform) ? transform : nullptr, error);
}

// --- Creation ---

namespace
{
void AddComponentsByNamesV(GameObject& go, const char* first, va_list names)
{
    for (const char* name = first; name != nullptr; name = va_arg(names, const char*))
    {
        core::string error(kMemTempAlloc);
        if (AddComponentByName(go, name, &error) == nullptr)
            ErrorString(error.c_str());
    }
}

GameObject& CreateGameObjectV(const char* name, bool activate, bool setHideFlags, uint32_t hideFlags, const char* first, va_list names)
{
    GameObject& go = *static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    if (setHideFlags)
        go.SetHideFlags(hideFlags);
    go.Reset();
    go.SetName(name);
    go.AwakeAfterLoad(kAwakeCreatedAtRuntime);
    if (activate)
        go.Activate();
    AddComponentsByNamesV(go, first, names);
    return go;
}
} // namespace

void AddComponentsByNames(GameObject& go, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    AddComponentsByNamesV(go, firstComponent, names);
    va_end(names);
}

GameObject& CreateGameObject(const char* name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject& go = CreateGameObjectV(name, true, false, 0, firstComponent, names);
    va_end(names);
    return go;
}

GameObject& CreateGameObjectWithFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject& go = CreateGameObjectV(name, activate, true, hideFlags, firstComponent, names);
    va_end(names);
    return go;
}

namespace
{
struct PrimitiveRecipe
{
    const char* name;
    const char* collider;
};
constexpr PrimitiveRecipe kPrimitives[kPrimitiveTypeCount] = {
    {"Sphere", "SphereCollider"}, {"Capsule", "CapsuleCollider"}, {"Cylinder", "CapsuleCollider"},
    {"Cube", "BoxCollider"},      {"Plane", "MeshCollider"},      {"Quad", "MeshCollider"},
};
} // namespace

GameObject* CreatePrimitiveNamed(const char* name, int32_t kind)
{
    if (kind < 0 || kind >= kPrimitiveTypeCount)
        return nullptr;
    // The mesh, the default material and the capsule height belong to the mesh, renderer and
    // physics classes; the components that exist in this build are added by name.
    GameObject& go = CreateGameObject(name, "MeshFilter", kPrimitives[kind].collider, "MeshRenderer", nullptr);
    if (kind == kPrimitiveCube || kind == kPrimitivePlane || kind == kPrimitiveQuad)
    {
        // The collider fits itself to the new mesh; a collider class missing from the build skips it.
        const TypeRecord* colliderType = TypeRegistry::FindTypeByName(kPrimitives[kind].collider);
        Davor::Component* collider = colliderType != nullptr ? go.FindComponentOfType(colliderType) : nullptr;
        if (collider != nullptr)
        {
            collider->Reset();
            collider->ResetWithScriptCallback();
            collider->AwakeAfterLoad(kAwakeDefault);
        }
    }
    return &go;
}

GameObject* CreatePrimitive(int32_t kind)
{
    if (kind < 0 || kind >= kPrimitiveTypeCount)
        return nullptr;
    return CreatePrimitiveNamed(kPrimitives[kind].name, kind);
}

// --- Queries ---

void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& out)
{
    GameObjectList& list = GameObject::GetActiveTaggedGameObjects();
    for (auto* node = list.begin_node(); node != list.end_node(); node = node->GetNext())
    {
        GameObject& go = *node->GetData();
        if (go.GetTag() == tag)
            out.push_back(&go);
    }
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(GameObject::GetTypeStatic(), ids);
    for (InstanceID id : ids)
    {
        Object* object = Object::FindRegisteredObject(id);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& go = *static_cast<GameObject*>(object);
        if (go.IsActive())
            go.SendMessage(message, data);
    }
}

namespace
{
void CollectInChildren(GameObject& go, bool checkActive, const TypeRecord* type, dynamic_array<Davor::Component*>& out)
{
    if (checkActive && !go.IsActive())
        return;
    for (uint32_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Davor::Component* component = go.GetComponentAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(type))
            out.push_back(component);
    }
    Transform* transform = GetTransformOfObject(&go);
    if (transform == nullptr)
        return;
    for (uint32_t i = 0; i < transform->GetChildCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectInChildren(*child, checkActive, type, out);
}
} // namespace

void GetComponentsInChildren(GameObject& go, bool includeInactive, const TypeRecord* type, dynamic_array<Davor::Component*>& out)
{
    CollectInChildren(go, !includeInactive, type, out);
}

void GetComponentsInChildrenAll(GameObject& go, const TypeRecord* type, dynamic_array<Davor::Component*>& out)
{
    CollectInChildren(go, false, type, out);
}

Davor::Component* FindComponentInParents(GameObject& go, const TypeRecord* type)
{
    for (Transform* transform = GetTransformOfObject(&go); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Davor::Component* found = owner->FindComponentOfType(type))
            return found;
    }
    return nullptr;
}

Transform* GetTransformOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    GameObject* go = nullptr;
    if (object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object->Is<Davor::Component>())
        go = static_cast<Davor::Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    Davor::Component* transform = go->GetTransformComponent();
    return transform != nullptr && transform->Is<Transform>() ? static_cast<Transform*>(transform) : nullptr;
}

core::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return core::string("null", kMemTempAlloc);
    return FormatString("%s (DavorEngine.%s)", object->GetName(), object->GetTypeRecord()->GetName());
}

core::string GetHierarchyPath(Object* object)
{
    core::string path(kMemTempAlloc);
    for (Transform* transform = GetTransformOfObject(object); transform != nullptr; transform = transform->GetParent())
    {
        core::string next(transform->GetName(), kMemTempAlloc);
        if (!path.empty())
        {
            next += "/";
            next += path;
        }
        path = next;
    }
    return path;
}

core::string GetSceneHierarchyPathText(Object* object)
{
    core::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    core::string text("Scene hierarchy path \"", kMemTempAlloc);
    text += path;
    text += "\"";
    return text;
}
