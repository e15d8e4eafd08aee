#include "Runtime/Misc/ResourceManagerBindings.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace ResourcesBindings
{
ScriptingObjectPtr GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingObjectPtr path)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        const core::string name = ScriptingStringToCoreString(path);
        if (name.empty())
            exception = CreateArgumentException("Invalid path");
        else
        {
            ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
            const TypeRecord* native = klass != nullptr ? GetNativeTypeForScriptingClass(klass) : nullptr;
            Object* object = GetBuiltinResourceManager().GetResource(native, name.c_str());
            ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
            if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
                result = wrapper;
        }
    }
    // Raised only once the engine's strings are gone.
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}
} // namespace ResourcesBindings
