// Answers the engine takes from attributes on script classes: the base class that forbids a second
// component of its kind on one game object, the components a script component requires, and a
// script's default execution order. The script side's AttributeHelperEngine is asked once per
// class; answers (empty ones too) are cached until the domain unloads. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class ManagedAttributeManager
{
public:
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // Clears out, then fills it with the required classes in order.
    void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
    int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass);
    void ClearCaches();

private:
    template <typename Value>
    using Cache = std::map<ScriptingClassPtr, Value, std::less<ScriptingClassPtr>,
                           stl_allocator<std::pair<const ScriptingClassPtr, Value>, kMemScriptingNativeRuntimeId>>;
    Cache<ScriptingClassPtr> m_DisallowingParent;
    Cache<dynamic_array<ScriptingClassPtr>> m_RequiredComponents;
    Cache<int32_t> m_DefaultExecutionOrder;
};

// Made while the engine starts (its caches are cleared at every domain unload), freed at shutdown.
void CreateManagedAttributeManager();
void DestroyManagedAttributeManager();
// Null before creation.
ManagedAttributeManager* GetManagedAttributeManager();
