#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Utilities/Format.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, kRuntimeInitializeOnLoadManagerClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(RuntimeInitializeOnLoadManager)

namespace
{
template <typename T>
bool InRange(const dynamic_array<T>& items, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < items.size();
}
} // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, CreationMode mode)
    : GlobalGameManager(label, mode)
    , m_AssemblyNames(label)
    , m_NamespaceNames(label)
    , m_ClassInfos(label)
    , m_ClassMethodInfos(label)
    , m_BeforeDavorMethodExecutionOrders(label)
    , m_AfterDavorMethodExecutionOrders(label)
    , m_BeforeMethodExecutionOrders(label)
    , m_AfterMethodExecutionOrders(label)
{
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool before)
{
    if (before)
    {
        ExecuteMethods(m_BeforeDavorMethodExecutionOrders, "m_BeforeDavorMethodExecutionOrders");
        ExecuteMethods(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    }
    else
    {
        ExecuteMethods(m_AfterDavorMethodExecutionOrders, "m_AfterDavorMethodExecutionOrders");
        ExecuteMethods(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    }
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<int32_t>& orders, const char* listName)
{
    if (orders.empty())
        return;
    // A called method may change the table; this run keeps the order it started with.
    dynamic_array<int32_t> run(orders, kMemTempAlloc);
    for (size_t i = 0; i < run.size(); ++i)
    {
        const int32_t methodIndex = run[i];
        if (!InRange(m_ClassMethodInfos, methodIndex))
        {
            ErrorString(FormatString("RuntimeInitializeOnLoadManager: entry %d of %s names method %d, outside the %d stored methods; skipped.",
                                     static_cast<int>(i), listName, methodIndex, static_cast<int>(m_ClassMethodInfos.size())).c_str());
            continue;
        }
        const ClassMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
        if (!InRange(m_ClassInfos, method.m_ClassIndex))
        {
            ErrorString(FormatString("RuntimeInitializeOnLoadManager: method %d (%s) names class %d, outside the %d stored classes; skipped.",
                                     methodIndex, method.m_MethodName.c_str(), method.m_ClassIndex,
                                     static_cast<int>(m_ClassInfos.size())).c_str());
            continue;
        }
        const ClassInfo& klass = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
        if (!InRange(m_AssemblyNames, klass.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, klass.m_NamespaceIndex))
        {
            ErrorString(FormatString("RuntimeInitializeOnLoadManager: class %d (%s) names assembly %d and namespace %d, outside the %d assemblies and %d namespaces stored; skipped.",
                                     method.m_ClassIndex, klass.m_ClassName.c_str(), klass.m_AssemblyNameIndex,
                                     klass.m_NamespaceIndex, static_cast<int>(m_AssemblyNames.size()),
                                     static_cast<int>(m_NamespaceNames.size())).c_str());
            continue;
        }
        // The strings are copied: the called method may change the table.
        const core::string assembly = m_AssemblyNames[static_cast<size_t>(klass.m_AssemblyNameIndex)];
        const core::string classNamespace = m_NamespaceNames[static_cast<size_t>(klass.m_NamespaceIndex)];
        const core::string className = klass.m_ClassName;
        const core::string methodName = method.m_MethodName;

        // Stripped classes and methods are skipped without a message.
        ScriptingClassPtr scriptClass = FindScriptingClassInAssembly(assembly.c_str(), classNamespace.c_str(), className.c_str());
        if (scriptClass == nullptr)
            continue;
        ScriptingMethodPtr scriptMethod = GetScriptingMethodByName(scriptClass, methodName.c_str(), -1);
        if (scriptMethod == nullptr)
            continue;
        InvokeStaticScriptingMethod(scriptMethod);
    }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    Object* manager = GetGlobalManager(kRuntimeInitializeOnLoadManagerIndex);
    if (manager == nullptr || !manager->Is<RuntimeInitializeOnLoadManager>())
        return nullptr;
    return static_cast<RuntimeInitializeOnLoadManager*>(manager);
}

void ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager* manager, bool before)
{
    if (manager != nullptr)
        manager->ExecuteInitializeOnLoad(before);
}
