#include "Runtime/Misc/BuildSettings.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Misc/Tests/SettingsTransferTestSupport.h"

namespace
{
using transfertest::Reader;
using transfertest::Writer;

class BuildSettingsTest : public ObjectModelFixture
{
protected:
    BuildSettings* Create()
    {
        return static_cast<BuildSettings*>(Object::CreateByType(BuildSettings::GetTypeStatic(), BuildSettings::GetTypeStatic()));
    }

    // Stored data with the given scenes and engine version, everything else empty.
    static std::vector<uint8_t> Stored(const std::vector<std::string>& scenes, const std::string& version,
                                       const std::vector<std::pair<int32_t, Hash128>>& classHashes = {}, bool withVersion = true)
    {
        Writer w;
        w.Value<int32_t>(static_cast<int32_t>(scenes.size()));
        for (const std::string& s : scenes)
            w.Text(s);
        for (int list = 0; list < 3; ++list)
            w.Value<int32_t>(0);
        for (int i = 0; i < 4; ++i)
            w.Value<uint32_t>(0);
        for (int i = 0; i < 7; ++i)
            w.Value<uint8_t>(i == 0 ? 0 : 1);
        w.Align();
        if (withVersion)
            w.Text(version);
        w.Text("token");
        w.Value<int32_t>(static_cast<int32_t>(classHashes.size()));
        for (auto& entry : classHashes)
        {
            w.Value(entry.first);
            w.Put(&entry.second, 16);
        }
        w.Value<int32_t>(0);
        w.Value<int32_t>(0);
        return w.bytes;
    }
};

TEST_F(BuildSettingsTest, ConstructorDefaults)
{
    BuildSettings* settings = Create();
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
    EXPECT_TRUE(settings->GetHasShadows());
    EXPECT_TRUE(settings->GetIsDebugBuild());
    EXPECT_FALSE(settings->GetHasClusterRendering());
    EXPECT_TRUE(settings->GetScenes().empty());
    EXPECT_TRUE(settings->IsDataVersionCompatible());
}

TEST_F(BuildSettingsTest, ConstructorRegistersOneLoadedCallbackForAllInstances)
{
    CallbackArray<>& loaded = GlobalCallbacks::Get().globalManagersLoaded;
    uint32_t before = loaded.GetNumRegistered();
    Create();
    uint32_t afterFirst = loaded.GetNumRegistered();
    Create();
    EXPECT_LE(afterFirst, before + 1);
    EXPECT_EQ(loaded.GetNumRegistered(), afterFirst);
    EXPECT_GE(afterFirst, 1u);
}

TEST_F(BuildSettingsTest, LevelsFollowTheScenes)
{
    struct Case
    {
        std::vector<std::string> scenes;
        std::vector<std::string> levels;
    };
    const Case cases[] = {
        {{"Assets/A.davor", "Assets/B.davor", "Assets/C.davor"}, {"level0", "level1", "level2"}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        BuildSettings* settings = Create();
        std::vector<uint8_t> data = Stored(c.scenes, "2018.4.15v1");
        Reader reader(data);
        settings->Transfer(reader);
        ASSERT_FALSE(reader.failed);
        settings->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_EQ(settings->GetLevels().size(), c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(settings->GetLevelName(static_cast<int>(i)), c.levels[i].c_str());
        EXPECT_EQ(settings->GetLevelName(-1), "");
        EXPECT_EQ(settings->GetLevelName(static_cast<int>(c.levels.size())), "");
    }
}

TEST_F(BuildSettingsTest, SceneIndexByNameOrPath)
{
    BuildSettings* settings = Create();
    std::vector<uint8_t> data = Stored({"Assets/Scenes/Title.davor", "Assets/Game/Title.davor", "Other/Main.davor"}, "2018.4.15v1");
    Reader reader(data);
    settings->Transfer(reader);

    const std::pair<const char*, int> cases[] = {
        {"title", 0},
        {"TITLE", 0},
        {"Game/Title", 1},
        {"ASSETS/GAME/TITLE.DAVOR", 1},
        {"Scenes/title", 0},
        {"Main", 2},
        {"Other/Main", 2},
        {"Titl", -1},
        {"Missing/Title", -1},
        {"", -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(settings->GetSceneIndex(c.first), c.second) << c.first;
}

TEST_F(BuildSettingsTest, ScenePathsAndNames)
{
    const std::pair<const char*, const char*> normalized[] = {
        {"Levels/Main", "Assets/Levels/Main.davor"},
        {"assets/Levels/Main.davor", "assets/Levels/Main.davor"},
        {"Assets/Main.DAVOR", "Assets/Main.DAVOR.davor"},
        {"AssetsX/Main", "Assets/AssetsX/Main.davor"},
    };
    for (auto& c : normalized)
        EXPECT_EQ(BuildSettings::NormalizeScenePath(c.first), c.second) << c.first;

    const std::pair<const char*, const char*> names[] = {
        {"Assets/Levels/Main.davor", "Levels/Main"},
        {"ASSETS/Main.davor", "Main"},
        {"Other/Main.davor", "Other/Main"},
        {"Assets", ""},
        {"AssetsX/Main.davor", "AssetsX/Main"},
    };
    for (auto& c : names)
        EXPECT_EQ(BuildSettings::ScenePathToName(c.first), c.second) << c.first;
}

TEST_F(BuildSettingsTest, VersionGuardFlagsDataOlderThanTheMinimum)
{
    const std::pair<const char*, bool> cases[] = {
        {"2018.4.15v1", true},
        {"5.0.0a1", true},
        {"5.0.0b1", true},
        {"4.7.2f1", false},
    };
    for (auto& c : cases)
    {
        BuildSettings* settings = Create();
        std::vector<uint8_t> data = Stored({}, c.first);
        Reader reader(data);
        settings->Transfer(reader);
        EXPECT_TRUE(reader.AtEnd()) << "the rest of the data is still read";
        EXPECT_EQ(settings->IsDataVersionCompatible(), c.second) << c.first;
        DeleteObjectImmediately(settings);
    }
}

TEST_F(BuildSettingsTest, FieldMissingFromStoredDataKeepsTheOldVersionAndFails)
{
    BuildSettings* settings = Create();
    std::vector<uint8_t> data = Stored({}, "", {}, false);
    Reader reader(data);
    reader.absent = {"m_Version"};
    settings->Transfer(reader);
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
    EXPECT_FALSE(settings->IsDataVersionCompatible());
}

TEST_F(BuildSettingsTest, StartUpCheckReportsIncompatibleData)
{
    BuildSettings* settings = Create();
    SetGlobalManager(kBuildSettingsIndex, settings);
    {
        LogRecorder log;
        EXPECT_TRUE(CheckBuildSettingsCompatibility());
        EXPECT_TRUE(log.messages.empty());
    }
    std::vector<uint8_t> data = Stored({}, "4.7.2f1");
    Reader reader(data);
    settings->Transfer(reader);
    LogRecorder log;
    EXPECT_FALSE(CheckBuildSettingsCompatibility());
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Incompatible build settings."}));
}

TEST_F(BuildSettingsTest, StartUpStopsWithExitStatusOneOnIncompatibleData)
{
    BuildSettings* settings = Create();
    SetGlobalManager(kBuildSettingsIndex, settings);
    std::vector<uint8_t> data = Stored({}, "4.7.2f1");
    Reader reader(data);
    settings->Transfer(reader);
    EXPECT_EXIT(PlayerStartUpCheckBuildSettings(), ::testing::ExitedWithCode(1), "");
}

TEST_F(BuildSettingsTest, ClassHashesResolveUnknownClassesAndRoundTrip)
{
    const Hash128 timeHash(1, 2);
    const Hash128 unknownHash(3, 4);
    const Hash128 noneHash(5, 6);
    BuildSettings* settings = Create();
    std::vector<uint8_t> data = Stored({}, "2018.4.15v1",
                                       {{-1, noneHash}, {kTimeManagerClassID, timeHash}, {99999, unknownHash}});
    Reader reader(data);
    settings->Transfer(reader);
    ASSERT_FALSE(reader.failed);

    EXPECT_EQ(settings->GetRuntimeClassHash(TimeManager::GetTypeStatic()), timeHash);
    const TypeRecord* placeholder = TypeRegistry::FindTypeOrPlaceholder(99999);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(settings->GetRuntimeClassHash(placeholder), unknownHash);
    EXPECT_EQ(settings->GetRuntimeClassHash(nullptr), noneHash);
    EXPECT_EQ(settings->GetRuntimeClassHash(BuildSettings::GetTypeStatic()), Hash128());

    const dynamic_array<BuildSettings::ClassHash>& table = settings->GetRuntimeClassHashes();
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LE(table[i - 1].first, table[i].first);

    Writer w;
    settings->Transfer(w);
    BuildSettings* copy = Create();
    Reader again(w.bytes);
    copy->Transfer(again);
    EXPECT_TRUE(again.AtEnd());
    EXPECT_EQ(copy->GetRuntimeClassHash(TimeManager::GetTypeStatic()), timeHash);
    EXPECT_EQ(copy->GetRuntimeClassHash(placeholder), unknownHash);
    EXPECT_EQ(copy->GetRuntimeClassHash(nullptr), noneHash);
    EXPECT_EQ(w.version, 2);
}

TEST_F(BuildSettingsTest, ScriptHashLookup)
{
    Writer w;
    for (int i = 0; i < 4; ++i)
        w.Value<int32_t>(0);
    for (int i = 0; i < 4; ++i)
        w.Value<uint32_t>(0);
    for (int i = 0; i < 7; ++i)
        w.Value<uint8_t>(1);
    w.Align();
    w.Text("2018.4.15v1");
    w.Text("");
    w.Value<int32_t>(0);
    w.Value<int32_t>(2);
    Hash128 keys[2] = {Hash128(1, 0), Hash128(2, 0)};
    Hash128 values[2] = {Hash128(10, 10), Hash128(20, 20)};
    for (int i = 0; i < 2; ++i)
    {
        w.Put(&keys[i], 16);
        w.Put(&values[i], 16);
    }
    w.Value<int32_t>(0);

    BuildSettings* settings = Create();
    Reader reader(w.bytes);
    settings->Transfer(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(settings->GetScriptHash(keys[1]), values[1]);
    EXPECT_EQ(settings->GetScriptHash(keys[0]), values[0]);
    EXPECT_EQ(settings->GetScriptHash(Hash128(3, 0)), Hash128());
}
}

namespace
{
TEST_F(BuildSettingsTest, ObjectSlotsRunTheStoredFormAndTheVersionGuard)
{
    for (const char* version : {"2018.4.15v1", "4.7.2f1"})
    {
        BuildSettings* source = Create();
        std::vector<uint8_t> data = Stored({"Assets/A.davor", "Assets/B.davor"}, version);
        Reader reader(data);
        source->Transfer(reader);

        dynamic_array<uint8_t> bytes = settingstest::WriteObject(*source);
        EXPECT_EQ(settingstest::ToVector(bytes), data);
        BuildSettings* copy = Create();
        EXPECT_EQ(settingstest::ReadObject(bytes, *copy), bytes.size());
        EXPECT_EQ(copy->GetScenes().size(), 2u);
        EXPECT_EQ(copy->IsDataVersionCompatible(), std::string(version) != "4.7.2f1") << version;
    }
}
}
