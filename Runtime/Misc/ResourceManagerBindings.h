// The native side of the script class Resources' built-in asset lookup.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

namespace ResourcesBindings
{
// The built-in asset of that name whose native class is the one behind the script type, as a
// script object of that type (or derived); null otherwise. An empty path raises
// ArgumentException "Invalid path".
ScriptingObjectPtr GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingObjectPtr path);
} // namespace ResourcesBindings
