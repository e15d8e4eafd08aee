// Finding a game object's components by a script type object: an engine component class, a
// script class or an interface; on the object alone, down through its children or up through its
// parents; the first match or all of them, into a new array or into a list the caller passes.
// Also the hierarchy-loading guard that stops a search meeting a half-loaded scene.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

struct ComponentSearchQuery
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemTypeInstance = nullptr; // a "Type" object
    ScriptingObjectPtr resultList = nullptr;         // a script list, or null for a new array
    uint8_t recursive = 0;
    uint8_t single = 0;
    uint8_t includeInactive = 0;
    int32_t searchParents = 0; // 1: up through parents; 0: down through children
    // A multiple result is an array of the requested class; otherwise of "Component".
    uint8_t useArrayOfRequestedType = 0;
};

enum ComponentSearchKind
{
    kComponentSearchNative,
    kComponentSearchScriptClass,
    kComponentSearchInterface,
};

// Native when the class stands for a native type (which is then stored), else interface or script class.
ComponentSearchKind ClassifyComponentSearchType(ScriptingClassPtr klass, const struct TypeRecord** nativeType);

// The wrapper of the first match, or a new array of the matches' wrappers, or null after filling
// the given list. A null type puts "Type cannot be null." (ArgumentException) into the slot; the
// hierarchy-loading guard puts its InvalidOperationException there; the result is null then.
ScriptingObjectPtr GetComponentsImplementation(const ComponentSearchQuery& query, ScriptingExceptionPtr* exception);
// The same, raising the slot's exception into the calling script.
ScriptingObjectPtr GetComponentsImplementationOrRaise(const ComponentSearchQuery& query);

// The text of the hierarchy-loading guard.
extern const char* const kHierarchyLoadingGuardMessage;

namespace GameObjectBindings
{
// The first component of the type on the object: a native type's first component directly,
// otherwise a single, non-recursive search that includes inactive objects.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemTypeInstance);
} // namespace GameObjectBindings
