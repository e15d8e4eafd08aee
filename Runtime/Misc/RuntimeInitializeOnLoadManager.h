// The table of static script methods that run automatically around the player's first scene
// load: the engine packages' methods, then the game's, each split into those run before the
// scene's objects wake and those run once the scene is active. The build writes the table into
// the global settings; the player only reads it and calls the methods in the stored order.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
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

// ManagerTable entry 16; null when the global settings have none.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();
void ExecuteInitializeOnLoad(RuntimeInitializeOnLoadManager* manager, bool before);
