#include "Modules/AssetBundle/AssetBundleManager.h"

#include <gtest/gtest.h>

#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Modules/AssetBundle/IAssetBundle.h"
#include "Modules/AssetBundle/Tests/BundleTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

using namespace bundletest;

namespace
{
class AssetBundleManagerTest : public BundleFixture
{
protected:
    AssetBundle* Load(const BundleSpec& spec, const std::string& file)
    {
        WriteBundleArchive(Path(file), spec);
        AssetBundleLoadFromFileAsyncOperation* operation = LoadAssetBundleFromFileAsync(Path(file).c_str(), 0, 0);
        AssetBundle* bundle = operation->WaitForAssetBundle();
        GetPreloadManager().WaitForAllOperations();
        operation->Release();
        return bundle;
    }

    static BundleSpec SceneSpec(const char* fileName, std::vector<Asset> scenes)
    {
        BundleSpec spec;
        spec.fileName = fileName;
        spec.bundleName = "scenes";
        spec.scenes = true;
        spec.assets = std::move(scenes);
        return spec;
    }
};
} // namespace

TEST_F(AssetBundleManagerTest, SceneBundlesAnswerScenePathsByShortNameAndCompletedPath)
{
    AssetBundle* bundle = Load(SceneSpec("BuildPlayer-Levels", {{"Assets/Scenes/Level1.davor", "l1"}, {"Assets/Scenes/Other.davor", "o"}}), "scenes.bundle");
    ASSERT_NE(nullptr, bundle);
    // Scene bundles register no names.
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("scenes"));

    IAssetBundle* module = GetIAssetBundle();
    ASSERT_NE(nullptr, module);
    struct Case
    {
        const char* name;
        bool found;
        const char* scenePath;
        const char* fileName;
    } cases[] = {
        {"Level1", true, "Assets/Scenes/Level1.davor", "BuildPlayer-Level1"},
        {"level1", false, "", ""},
        {"Scenes/Other", true, "Assets/Scenes/Other.davor", "BuildPlayer-Other"},
        {"Assets/Scenes/Other.davor", true, "Assets/Scenes/Other.davor", "BuildPlayer-Other"},
        {"assets/scenes/other.davor", false, "", ""},
        {"Missing", false, "", ""},
    };
    for (const Case& c : cases)
    {
        core::string scenePath, sceneFile, sharedAssets;
        ASSERT_EQ(c.found, module->GetScenePaths(c.name, scenePath, sceneFile, sharedAssets)) << c.name;
        if (!c.found)
            continue;
        EXPECT_STREQ(c.scenePath, scenePath.c_str()) << c.name;
        std::string expected = std::string("archive:/BuildPlayer-Levels/") + c.fileName;
        EXPECT_EQ(expected, sceneFile.c_str()) << c.name;
        EXPECT_EQ(expected + ".sharedAssets", sharedAssets.c_str()) << c.name;
    }
    UnloadAssetBundle(bundle, true, true);
    core::string a, b, c;
    EXPECT_FALSE(module->GetScenePaths("Level1", a, b, c));
}

TEST_F(AssetBundleManagerTest, ASceneKeepsTheBundleThatRegisteredItFirst)
{
    AssetBundle* first = Load(SceneSpec("CAB-one", {{"Assets/Scenes/Shared.davor", "s"}}), "one.bundle");
    ASSERT_NE(nullptr, first);
    LogRecorder log;
    AssetBundle* second = Load(SceneSpec("CAB-two", {{"Assets/Scenes/Shared.davor", "s"}}), "two.bundle");
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Scene 'Assets/Scenes/Shared.davor' from AssetBundle 'scenes' is already registered with another AssetBundle 'scenes'.", log.messages[0]);
    // Unloading the second leaves the first's scene alone.
    UnloadAssetBundle(second, true, true);
    core::string scenePath, sceneFile, sharedAssets;
    ASSERT_TRUE(GetIAssetBundle()->GetScenePaths("Shared", scenePath, sceneFile, sharedAssets));
    EXPECT_STREQ("archive:/CAB-one/BuildPlayer-Shared", sceneFile.c_str());
    UnloadAssetBundle(first, true, true);
}

TEST_F(AssetBundleManagerTest, PreloadCollectionFollowsOnlyObjectsNotLoadedYet)
{
    AssetBundle* bundle = Load(BundleSpec(), "one.bundle");
    ASSERT_NE(nullptr, bundle);
    AssetBundle::Range range = bundle->GetPathRange("alpha");
    ASSERT_EQ(1u, range.size());
    InstanceID alpha = (*range.begin)->second.asset.GetInstanceID();
    dynamic_array<InstanceID> ids;
    ids.push_back(alpha);
    GetAssetBundleManager().CollectPreloadDataForBundle(bundle->GetInstanceID(), ids, false);
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(alpha, ids[0]);
    dynamic_array<InstanceID> fromPath;
    EXPECT_TRUE(GetIAssetBundle()->GetPreloadDataForPath(bundle, "beta", fromPath));
    EXPECT_EQ(1u, fromPath.size());
    EXPECT_FALSE(GetIAssetBundle()->GetPreloadDataForPath(bundle, "nothing", fromPath));
    EXPECT_TRUE(GetIAssetBundle()->IsAssetBundleType(AssetBundle::GetTypeStatic()));
    EXPECT_FALSE(GetIAssetBundle()->IsAssetBundleType(PreloadData::GetTypeStatic()));

    InstanceID gone = bundle->GetInstanceID();
    UnloadAssetBundle(bundle, true, true);
    LogRecorder log;
    GetAssetBundleManager().CollectPreloadDataForBundle(gone, ids, false);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Asset bundle was already unloaded.", log.messages[0]);
}
