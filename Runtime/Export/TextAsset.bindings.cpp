#include "Runtime/Export/TextAsset.bindings.h"

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
TextAsset& Self(ScriptingObjectPtr self)
{
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr || !object->Is<TextAsset>())
        RaiseNullReferenceExceptionNoMessage();
    return *static_cast<TextAsset*>(object);
}
} // namespace

namespace TextAssetBindings
{
ScriptingObjectPtr GetText(ScriptingObjectPtr self)
{
    const core::string& text = Self(self).GetText();
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

ScriptingObjectPtr GetBytes(ScriptingObjectPtr self)
{
    return Self(self).GetBytesArray();
}
} // namespace TextAssetBindings
