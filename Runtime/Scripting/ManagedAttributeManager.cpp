#include "Runtime/Scripting/ManagedAttributeManager.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"

namespace
{
ManagedAttributeManager* s_Manager = nullptr;

void ClearManagerCaches()
{
    if (s_Manager != nullptr)
        s_Manager->ClearCaches();
}

// Calls the helper with the class's type object; null (logged) after an exception or without the helper.
ScriptingObjectPtr AskHelper(ScriptingMethodPtr CoreScriptingClasses::*member, ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    ScriptingMethodPtr method = core != nullptr ? core->*member : nullptr;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(
        ScriptRuntime::GetTypeObject(reinterpret_cast<ScriptRuntime::ScriptClass*>(klass))));
    ScriptingExceptionPtr exception = nullptr;
    return invocation.Invoke(&exception);
}

ScriptingClassPtr ClassOfTypeObject(ScriptingObjectPtr typeObject)
{
    return typeObject != nullptr ? reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::GetClassOfTypeObject(
                                       reinterpret_cast<ScriptRuntime::Object*>(typeObject)))
                                 : nullptr;
}
} // namespace

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    auto found = m_DisallowingParent.find(klass);
    if (found != m_DisallowingParent.end())
        return found->second;
    ScriptingClassPtr parent =
        ClassOfTypeObject(AskHelper(&CoreScriptingClasses::AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass));
    m_DisallowingParent.emplace(klass, parent);
    return parent;
}

void ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    out.clear();
    auto found = m_RequiredComponents.find(klass);
    if (found == m_RequiredComponents.end())
    {
        dynamic_array<ScriptingClassPtr> required(kMemDynamicArray);
        ScriptingObjectPtr types = AskHelper(&CoreScriptingClasses::AttributeHelperEngine_GetRequiredComponents, klass);
        for (int32_t i = 0; i < ScriptingArrayLength(types); ++i)
        {
            if (ScriptingObjectPtr type = ScriptingArrayGetRef(types, i))
                required.push_back(ClassOfTypeObject(type));
        }
        found = m_RequiredComponents.emplace(klass, required).first;
    }
    for (ScriptingClassPtr required : found->second)
        out.push_back(required);
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrder(ScriptingClassPtr klass)
{
    auto found = m_DefaultExecutionOrder.find(klass);
    if (found != m_DefaultExecutionOrder.end())
        return found->second;
    ScriptingObjectPtr boxed = AskHelper(&CoreScriptingClasses::AttributeHelperEngine_GetDefaultExecutionOrderFor, klass);
    const int32_t order = boxed != nullptr ? *static_cast<const int32_t*>(ScriptingObjectUnbox(boxed)) : 0;
    m_DefaultExecutionOrder.emplace(klass, order);
    return order;
}

void ManagedAttributeManager::ClearCaches()
{
    m_DisallowingParent.clear();
    m_RequiredComponents.clear();
    m_DefaultExecutionOrder.clear();
}

void CreateManagedAttributeManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = DAVOR_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
    // Class handles mean nothing after the domain that made them unloads.
    RegisterScriptingClassRecordHooks(nullptr, &ClearManagerCaches);
}

void DestroyManagedAttributeManager()
{
    DAVOR_DELETE(s_Manager, kMemManagedAttributeManager);
    s_Manager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return s_Manager;
}
