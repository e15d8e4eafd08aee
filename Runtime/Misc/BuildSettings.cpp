#include "Runtime/Misc/BuildSettings.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Version.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(BuildSettings, kBuildSettingsClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)

namespace
{
void OnGlobalManagersLoaded() {}

bool EqualsIgnoringCase(core::string_ref a, core::string_ref b)
{
    return a.size() == b.size() && StrICmp(a, b) == 0;
}

// "Assets" itself or anything under "Assets/", in any case.
bool IsInAssetsFolder(core::string_ref path)
{
    constexpr core::string_ref kFolder("Assets", 6);
    if (path.size() < kFolder.size() || !EqualsIgnoringCase(path.substr(0, kFolder.size()), kFolder))
        return false;
    return path.size() == kFolder.size() || path[kFolder.size()] == '/';
}

bool ClassHashLess(const BuildSettings::ClassHash& a, const BuildSettings::ClassHash& b)
{
    if (a.first != b.first)
        return a.first < b.first;
    return a.second < b.second;
}
}

BuildSettings::BuildSettings(MemLabelId label, CreationMode mode)
    : Super(label, mode)
    , m_Scenes(kMemDynamicArray)
    , m_PreloadedPlugins(kMemDynamicArray)
    , m_EnabledVRDevices(kMemDynamicArray)
    , m_BuildTags(kMemDynamicArray)
    , m_Version("1.6.0", kMemString)
    , m_AuthToken(kMemString)
    , m_RuntimeClassHashes(kMemDynamicArray)
    , m_ScriptHashes(kMemDynamicArray)
    , m_GraphicsAPIs(kMemDynamicArray)
    , m_Levels(kMemDynamicArray)
{
    CallbackArray<>& loaded = GlobalCallbacks::Get().globalManagersLoaded;
    if (!loaded.IsRegistered(&OnGlobalManagersLoaded))
        loaded.Register(&OnGlobalManagersLoaded);
}

BuildSettings::~BuildSettings() = default;

void BuildSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_Levels.clear_dealloc();
    m_Levels.reserve(m_Scenes.size());
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_Levels.push_back(FormatString("level%d", static_cast<int>(i)));
}

core::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Levels.size())
        return core::string();
    return m_Levels[static_cast<size_t>(index)];
}

int BuildSettings::GetSceneIndex(core::string_ref nameOrPath) const
{
    if (nameOrPath.find('/') == core::string_ref::npos)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            core::string name = DeletePathNameExtension(GetLastPathNameComponent(m_Scenes[i]));
            if (EqualsIgnoringCase(name, nameOrPath))
                return static_cast<int>(i);
        }
        return -1;
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (EqualsIgnoringCase(m_Scenes[i], nameOrPath))
            return static_cast<int>(i);
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (EqualsIgnoringCase(ScenePathToName(m_Scenes[i]), nameOrPath))
            return static_cast<int>(i);
    return -1;
}

core::string BuildSettings::ScenePathToName(core::string_ref path)
{
    core::string name = DeletePathNameExtension(path);
    if (IsInAssetsFolder(name))
        return core::string(name.size() > 6 ? core::string_ref(name).substr(7) : core::string_ref(), kMemString);
    return name;
}

core::string BuildSettings::NormalizeScenePath(core::string_ref path)
{
    core::string result(kMemString);
    if (!IsInAssetsFolder(path))
        result = "Assets/";
    result.append(path.data(), path.size());
    constexpr core::string_ref kExtension(".davor", 6);
    if (result.size() < kExtension.size() || core::string_ref(result).substr(result.size() - kExtension.size()) != kExtension)
        result.append(kExtension.data(), kExtension.size());
    return result;
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    for (const ClassHash& entry : m_RuntimeClassHashes)
        if (entry.first == type)
            return entry.second;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    // A scan rather than a search: stored data is meant to be sorted, but nothing enforces it.
    for (const ScriptHashEntry& entry : m_ScriptHashes)
        if (entry.first == key)
            return entry.second;
    return Hash128();
}

void BuildSettings::CheckDataVersion()
{
    VersionNumber stored;
    VersionNumber minimum;
    ParseVersion(stored, m_Version.c_str());
    ParseVersion(minimum, kMinimumDataVersion);
    m_DataVersionCompatible = !(stored < minimum);
}

void BuildSettings::CollectClassHashes(dynamic_array<StoredClassHash>& out) const
{
    out.reserve(m_RuntimeClassHashes.size());
    for (const ClassHash& entry : m_RuntimeClassHashes)
    {
        StoredClassHash stored;
        stored.first.classID = entry.first != nullptr ? entry.first->GetClassID() : -1;
        stored.second = entry.second;
        out.push_back(stored);
    }
}

void BuildSettings::ApplyClassHashes(const dynamic_array<StoredClassHash>& stored)
{
    m_RuntimeClassHashes.clear();
    m_RuntimeClassHashes.reserve(stored.size());
    for (const StoredClassHash& entry : stored)
    {
        const TypeRecord* type = nullptr;
        if (entry.first.classID != -1)
        {
            type = TypeRegistry::FindTypeByClassID(entry.first.classID);
            if (type == nullptr)
                type = TypeRegistry::FindTypeOrPlaceholder(entry.first.classID);
        }
        m_RuntimeClassHashes.push_back(ClassHash(type, entry.second));
    }
    SortClassHashes();
}

void BuildSettings::SortClassHashes()
{
    std::sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), &ClassHashLess);
}

BuildSettings* GetBuildSettings()
{
    return static_cast<BuildSettings*>(GetGlobalManager(kBuildSettingsIndex));
}

BuildSettings* GetBuildSettingsPtr()
{
    return GetBuildSettings();
}

bool CheckBuildSettingsCompatibility()
{
    BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || settings->IsDataVersionCompatible())
        return true;
    ErrorString("Incompatible build settings.");
    return false;
}

void PlayerStartUpCheckBuildSettings()
{
    if (!CheckBuildSettingsCompatibility())
        std::exit(1);
}
