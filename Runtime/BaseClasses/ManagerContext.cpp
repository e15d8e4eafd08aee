#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constinit ManagerTable s_ManagerTable{};

constexpr const char* kManagerClassNames[kManagerCount] = {
#define DAVOR_MANAGER(index, Name) #Name,
#include "Runtime/BaseClasses/ManagerList.h"
#undef DAVOR_MANAGER
};

constexpr int kStartUpManagers[] = {kPlayerSettingsIndex,   kInputManagerIndex,     kBuildSettingsIndex,
                                    kGraphicsSettingsIndex, kQualitySettingsIndex, kRuntimeInitializeOnLoadManagerIndex};

bool IsManagerIndex(int index)
{
    return index >= 0 && index < kManagerCount;
}
} // namespace

ManagerTable& GetManagerTable()
{
    return s_ManagerTable;
}

Object* GetGlobalManager(int index)
{
    return IsManagerIndex(index) ? s_ManagerTable.managers[index] : nullptr;
}

bool HasGlobalManager(int index)
{
    return GetGlobalManager(index) != nullptr;
}

void SetGlobalManager(int index, Object* manager)
{
    if (IsManagerIndex(index))
        s_ManagerTable.managers[index] = manager;
}

const char* GetManagerClassName(int index)
{
    return IsManagerIndex(index) ? kManagerClassNames[index] : "";
}

void InitializeManagerTypes()
{
    for (int i = 0; i < kManagerCount; ++i)
        s_ManagerTable.types[i] = nullptr;
    for (int i = 0; i < kManagerCount; ++i)
        s_ManagerTable.types[i] = TypeRegistry::FindTypeByName(kManagerClassNames[i]);
}

core::string LoadStartUpManagers(const char* path, GlobalManagerLoader& loader)
{
    for (int index : kStartUpManagers)
    {
        // A manager whose class this build does not contain is not asked for (as for the others).
        const TypeRecord* expected = s_ManagerTable.types[index];
        if (expected == nullptr)
            continue;
        Object* manager = loader.LoadObject(path, index + 1);
        s_ManagerTable.managers[index] = manager;
        if (manager == nullptr || !manager->IsDerivedFrom(expected))
        {
            return FormatString("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
                                "mismatching\r\neditor and platform support versions.",
                                kManagerClassNames[index], index);
        }
    }
    return core::string();
}

core::string LoadAllGlobalManagers(const char* managersPath, const char* preloadPath, uint32_t mask,
                                   GlobalManagerLoader& loader)
{
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if ((mask & (1u << i)) != 0 && s_ManagerTable.types[i] != nullptr)
            s_ManagerTable.managers[i] = loader.LoadObject(managersPath, i + 1);
    }

    Object* preload = loader.LoadObject(preloadPath, 1);
    if (preload == nullptr || preload->GetTypeRecord()->classID != kPreloadDataClassID)
        return core::string("PreloadData is missing. It should always be there.");

    dynamic_array<InstanceID> assets(kMemTempAlloc);
    loader.GetPreloadAssets(preload, assets);
    loader.LoadObjects(assets);
    if (!loader.LoadRemainingObjects(preloadPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
