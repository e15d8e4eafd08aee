// Adding and removing components at run time under the class rules (conflicts, single
// instances, abstract classes, required classes added first), building game objects from
// lists of component class names, and the read-only queries over game objects that several
// subsystems share (components in children and parents, tagged objects, hierarchy paths).
// Failures of the add and remove checks are texts in the caller's optional error string.
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Object;
class Transform;
struct TypeRecord;
namespace Davor
{
class Component;
}

// The script class of a script-behaviour request; null for native classes.
using ScriptingClassHandle = const void*;

struct ComponentAddRequest
{
    const TypeRecord* type;
    ScriptingClassHandle scriptClass;
};
using ComponentAddRequestList = dynamic_array<ComponentAddRequest>;

// --- Adding components ---

// Collects the class and its missing requirements and adds them, requirements first. Returns the
// requested component, or null (nothing added) when a check or a creation fails.
Davor::Component* AddComponent(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass = nullptr,
                               core::string* error = nullptr);
// Creates and attaches one component without the class rules.
Davor::Component* AddComponentUnchecked(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, const void* scriptAsset,
                                        core::string* error);
Davor::Component* AddComponentWithScriptClass(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, core::string* error);
// No error text and no "OnDidAddComponent" (the consistency repair of a missing Transform).
Davor::Component* AddComponentOfClass(GameObject& go, const TypeRecord* type);
// By class name, with or without the "DavorEngine." prefix.
Davor::Component* AddComponentByName(GameObject& go, const char* className, core::string* error);
bool CollectComponentsToAdd(GameObject& go, const TypeRecord* type, ScriptingClassHandle scriptClass, ComponentAddRequestList& output,
                            ComponentAddRequestList& pending, core::string* error);

// --- Removing components ---

bool CanRemoveComponent(Davor::Component& component, core::string* error);
// Treats replacement (may be null) as present on the game object.
bool CanRemoveComponentReplacing(Davor::Component& component, const TypeRecord* replacement, core::string* error);

// --- Creation ---

// Named, awoken, activated, then the components of the null-terminated class-name list added.
GameObject& CreateGameObject(const char* name, const char* firstComponent, ...);
GameObject& CreateGameObjectWithFlags(const char* name, bool activate, uint32_t hideFlags, const char* firstComponent, ...);
// Adds each name until a null one; failures are logged as errors.
void AddComponentsByNames(GameObject& go, const char* firstComponent, ...);

// The built-in shapes: 0 "Sphere", 1 "Capsule", 2 "Cylinder", 3 "Cube", 4 "Plane", 5 "Quad".
enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule,
    kPrimitiveCylinder,
    kPrimitiveCube,
    kPrimitivePlane,
    kPrimitiveQuad,
    kPrimitiveTypeCount
};
// Null for a kind outside 0..5.
GameObject* CreatePrimitive(int32_t kind);
GameObject* CreatePrimitiveNamed(const char* name, int32_t kind);

// --- Queries ---

// Appends every active game object with the tag (tag 0 finds nothing).
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& out);
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// Depth first, parent before children; without includeInactive inactive game objects and their
// children contribute nothing.
void GetComponentsInChildren(GameObject& go, bool includeInactive, const TypeRecord* type, dynamic_array<Davor::Component*>& out);
void GetComponentsInChildrenAll(GameObject& go, const TypeRecord* type, dynamic_array<Davor::Component*>& out);
// The first component of the class on the game object or one of its ancestors.
Davor::Component* FindComponentInParents(GameObject& go, const TypeRecord* type);
Transform* GetTransformOfObject(Object* object);
// "name (DavorEngine.Class)", or "null".
core::string GetObjectDescription(Object* object);
// "Root/Mid/Leaf" for a game object or component; empty for other objects.
core::string GetHierarchyPath(Object* object);
// "Scene hierarchy path \"Root/Mid/Leaf\"", or empty.
core::string GetSceneHierarchyPathText(Object* object);
