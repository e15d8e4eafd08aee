// The ManagerTable: the live manager of each fixed manager index (null when absent) and the
// class expected there. Entries 0..19 are global managers, loaded at engine start from the
// global managers file; 20..23 are the active scene's managers. Written on the main thread at
// start-up, scene activation and shutdown; read from any thread without locking.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ManagerIndex : int32_t
{
#define DAVOR_MANAGER(index, Name) k##Name##Index = index,
#include "Runtime/BaseClasses/ManagerList.h"
#undef DAVOR_MANAGER
    kManagerCount = 24,
    kGlobalManagerCount = 20,
    kFirstLevelManagerIndex = 20,
};

struct ManagerTable
{
    Object* managers[kManagerCount];
    const TypeRecord* types[kManagerCount];
};

ManagerTable& GetManagerTable();
// The entry, possibly null; null for an index outside 0..23.
Object* GetGlobalManager(int index);
bool HasGlobalManager(int index);
void SetGlobalManager(int index, Object* manager);
// The class name expected at an index ("" outside 0..23).
const char* GetManagerClassName(int index);

// Sets each type entry to the registered class of its name (null when not registered). Runs
// after TypeRegistry::InitializeAllTypes.
void InitializeManagerTypes();

// What loading the global managers needs of the persistent manager.
class GlobalManagerLoader
{
public:
    virtual ~GlobalManagerLoader() = default;
    // The object of (file, local identifier), read from the file when needed; null when it
    // cannot be produced.
    virtual Object* LoadObject(const char* path, int64_t localIdentifier) = 0;
    // The instance IDs of the assets a PreloadData object lists.
    virtual void GetPreloadAssets(Object* preloadData, dynamic_array<InstanceID>& out) = 0;
    virtual void LoadObjects(const dynamic_array<InstanceID>& ids) = 0;
    // Loads every object of the file not yet loaded; false on failure.
    virtual bool LoadRemainingObjects(const char* path) = 0;
};

// Loads PlayerSettings, InputManager, BuildSettings, GraphicsSettings, QualitySettings and
// RuntimeInitializeOnLoadManager from the file (those whose class this build has); "" on success,
// else the error text.
core::string LoadStartUpManagers(const char* path, GlobalManagerLoader& loader);
// Loads the global managers whose index bit is set in mask, then the preload data's assets and
// the rest of the preload file; "" on success, else the error text.
core::string LoadAllGlobalManagers(const char* managersPath, const char* preloadPath, uint32_t mask,
                                   GlobalManagerLoader& loader);
