// The table of static script methods that run automatically around the player's first scene
// load: the engine packages' methods, then the game's, each split into those run before the
// scene's objects wake and those run once the scene is active. The build writes the table into
// the global settings; the player only reads it and calls the methods in the stored order.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
    DAVOR_DECLARE_OBJECT_TRANSFERS()

    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0; // into m_AssemblyNames
        int32_t m_NamespaceIndex = 0;    // into m_NamespaceNames
        core::string m_ClassName;        // nested classes: "Outer/Inner"
        int32_t m_NumOfMethods = 0;      // with m_MethodIndex, the class's range of m_ClassMethodInfos
        int32_t m_MethodIndex = 0;
        bool m_IsDavorClass = false;     // from the engine's own script packages
    };
    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0; // into m_ClassInfos
        core::string m_MethodName;
        int32_t m_OrderNumber = 0; // the build's sort key; not used at run time
    };

    RuntimeInitializeOnLoadManager(MemLabelId label, CreationMode mode);

    // Runs the "before" lists (engine, then game) or the "after" lists, each in stored order.
    // Entries whose class or method cannot be found are skipped. Entries whose stored indices
    // leave their tables are reported and skipped: the table comes from a file.
    void ExecuteInitializeOnLoad(bool before);

    // The stored table, described once for every transfer visitor (the GlobalGameManager part
    // stores nothing).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeDavorMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterDavorMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;

private:
    void ExecuteMethods(const dynamic_array<int32_t>& orders, const char* listName);
};

template <>
struct SerializeTraits<RuntimeInitializeOnLoadManager::ClassInfo> : SerializeTraitsBase<RuntimeInitializeOnLoadManager::ClassInfo>
{
    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction>
    static void Transfer(RuntimeInitializeOnLoadManager::ClassInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(data.m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Transfer(data.m_ClassName, "m_ClassName");
        transfer.Transfer(data.m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(data.m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(data.m_IsDavorClass, "m_IsDavorClass");
        transfer.Align();
    }
};

template <>
struct SerializeTraits<RuntimeInitializeOnLoadManager::ClassMethodInfo>
    : SerializeTraitsBase<RuntimeInitializeOnLoadManager::ClassMethodInfo>
{
    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction>
    static void Transfer(RuntimeInitializeOnLoadManager::ClassMethodInfo& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(data.m_MethodName, "m_MethodName");
        transfer.Transfer(data.m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeDavorMethodExecutionOrders, "m_BeforeDavorMethodExecutionOrders");
    transfer.Align();
    transfer.Transfer(m_AfterDavorMethodExecutionOrders, "m_AfterDavorMethodExecutionOrders");
    transfer.Align();
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Align();
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
}

// ManagerTable entry 16; null when the global settings have none.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
void ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager* manager, bool before);
