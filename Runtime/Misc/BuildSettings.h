// BuildSettings: what the build holds and who wrote it — the scenes with their level file names,
// plugins, VR devices and tags, the build identity and engine version, rendering switches fixed
// at build time, and the type hashes asset bundles are checked against. A global manager
// (GetBuildSettings). Data from too old an engine is flagged while reading and refused by the
// start-up check (PlayerStartUpCheckBuildSettings).
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransferSlots.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

struct TypeRecord;

// A ClassID stored under the type name "Type*".
struct StoredTypeID
{
    int32_t classID;
};

template <>
struct SerializeTraits<StoredTypeID> : SerializeTraitsBase<StoredTypeID>
{
    static const char* GetTypeString() { return "Type*"; }
    static constexpr bool IsBasicType() { return true; }
    static int GetByteSize() { return 4; }
};

// One stored entry of the class-hash table: a "pair" of the ClassID and its hash.
struct StoredClassHash
{
    StoredTypeID first;
    Hash128 second;
};

template <>
struct SerializeTraits<StoredClassHash> : SerializeTraitsBase<StoredClassHash>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(StoredClassHash& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

struct ScriptHashEntry
{
    Hash128 first;
    Hash128 second;
};

template <>
struct SerializeTraits<ScriptHashEntry> : SerializeTraitsBase<ScriptHashEntry>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(ScriptHashEntry& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

class BuildSettings : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
public:
    using ClassHash = std::pair<const TypeRecord*, Hash128>;

    // Data written by an engine older than this is refused at start-up.
    static constexpr const char* kMinimumDataVersion = "5.0.0a1";

    BuildSettings(MemLabelId label, CreationMode mode);
    ~BuildSettings() override;

    void AwakeAfterLoad(AwakeMode mode) override;

    // An empty string for an index outside the levels.
    core::string GetLevelName(int index) const;
    // By bare name (last component without extension), by whole path, or by path without
    // "Assets/" and extension; ASCII case-insensitive. -1 when nothing matches.
    int GetSceneIndex(core::string_ref nameOrPath) const;
    static core::string ScenePathToName(core::string_ref path);
    static core::string NormalizeScenePath(core::string_ref path);

    // All-zero when the class or key is not listed.
    Hash128 GetRuntimeClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    // False once data older than kMinimumDataVersion was read into this object.
    bool IsDataVersionCompatible() const { return m_DataVersionCompatible; }

    const dynamic_array<core::string>& GetScenes() const { return m_Scenes; }
    const dynamic_array<core::string>& GetLevels() const { return m_Levels; }
    const dynamic_array<core::string>& GetPreloadedPlugins() const { return m_PreloadedPlugins; }
    const dynamic_array<core::string>& GetEnabledVRDevices() const { return m_EnabledVRDevices; }
    const dynamic_array<core::string>& GetBuildTags() const { return m_BuildTags; }
    const GUID& GetBuildGUID() const { return m_BuildGUID; }
    bool GetHasShadows() const { return m_HasShadows; }
    bool GetHasSoftShadows() const { return m_HasSoftShadows; }
    bool GetHasLocalLightShadows() const { return m_HasLocalLightShadows; }
    bool GetEnableDynamicBatching() const { return m_EnableDynamicBatching; }
    bool GetIsDebugBuild() const { return m_IsDebugBuild; }
    bool GetUsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    bool GetHasClusterRendering() const { return m_HasClusterRendering; }
    const core::string& GetVersion() const { return m_Version; }
    const core::string& GetAuthToken() const { return m_AuthToken; }
    const dynamic_array<ClassHash>& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    const dynamic_array<ScriptHashEntry>& GetScriptHashes() const { return m_ScriptHashes; }
    const dynamic_array<int32_t>& GetGraphicsAPIs() const { return m_GraphicsAPIs; }

    // The stored form, for every transfer visitor (version 2).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    void CheckDataVersion();
    void CollectClassHashes(dynamic_array<StoredClassHash>& out) const;
    void ApplyClassHashes(const dynamic_array<StoredClassHash>& stored);
    void SortClassHashes();

    dynamic_array<core::string> m_Scenes;
    dynamic_array<core::string> m_PreloadedPlugins;
    dynamic_array<core::string> m_EnabledVRDevices;
    dynamic_array<core::string> m_BuildTags;
    GUID m_BuildGUID;
    bool m_HasShadows = true;
    bool m_HasSoftShadows = true;
    bool m_HasLocalLightShadows = true;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasClusterRendering = false;
    core::string m_Version;
    core::string m_AuthToken;
    dynamic_array<ClassHash> m_RuntimeClassHashes;
    dynamic_array<ScriptHashEntry> m_ScriptHashes;
    dynamic_array<int32_t> m_GraphicsAPIs;

    dynamic_array<core::string> m_Levels;
    bool m_DataVersionCompatible = true;
};

BuildSettings* GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();

// The player's start-up check after the global managers are loaded: false (after logging
// "Incompatible build settings.") when the build settings came from too old an engine.
bool CheckBuildSettingsCompatibility();
// The same check; on failure the process ends with exit status 1.
void PlayerStartUpCheckBuildSettings();

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Scenes, "scenes");
    transfer.Align();
    transfer.Transfer(m_PreloadedPlugins, "preloadedPlugins");
    transfer.Align();
    transfer.Transfer(m_EnabledVRDevices, "enabledVRDevices");
    transfer.Align();
    transfer.Transfer(m_BuildTags, "buildTags");
    transfer.Align();
    transfer.Transfer(m_BuildGUID, "buildGUID");
    transfer.Transfer(m_HasShadows, "hasShadows");
    transfer.Transfer(m_HasSoftShadows, "hasSoftShadows");
    transfer.Transfer(m_HasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();
    if (transfer.IsReading())
        CheckDataVersion();

    // Collected for reading too: a reader that finds no such field leaves the table as it is.
    dynamic_array<StoredClassHash> classHashes(kMemTempAlloc);
    CollectClassHashes(classHashes);
    transfer.Transfer(classHashes, "runtimeClassHashes");
    if (transfer.IsReading())
        ApplyClassHashes(classHashes);

    transfer.Transfer(m_ScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}
