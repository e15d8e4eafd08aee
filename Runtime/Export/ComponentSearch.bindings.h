// The native side of the script API's component searches on GameObject and Component. A null or
// destroyed self raises the null-reference exception; search errors are raised as script
// exceptions.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

namespace GameObjectBindings
{
ScriptingObjectPtr GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type);
// Writes the result to the slot just before resultPlusOne.
void GetComponentFastPathICall(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* resultPlusOne);
ScriptingObjectPtr GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive);
ScriptingObjectPtr GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingObjectPtr GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useArrayOfRequestedType,
                                         bool recursive, bool includeInactive, bool searchParents, ScriptingObjectPtr resultList);
} // namespace GameObjectBindings

namespace ComponentBindings
{
void GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* resultPlusOne);
void GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList);
} // namespace ComponentBindings
