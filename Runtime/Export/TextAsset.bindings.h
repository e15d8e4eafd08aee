// The native side of the script class TextAsset: its content as text and as bytes.
#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

namespace TextAssetBindings
{
// A new string decoded from the content as UTF-8; a null or destroyed asset raises the
// null-reference exception.
ScriptingObjectPtr GetText(ScriptingObjectPtr self);
// A new byte array holding a copy of the content.
ScriptingObjectPtr GetBytes(ScriptingObjectPtr self);
} // namespace TextAssetBindings
