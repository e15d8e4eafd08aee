#include "Runtime/BaseClasses/ManagerContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

// Stand-ins for manager classes that other units define; registered under the managers' names
// only while no real class of that name is registered.
namespace
{
#define DAVOR_TEST_MANAGER(CppName, Base)                                  \
    class CppName : public Base                                            \
    {                                                                      \
        DAVOR_DECLARE_OBJECT_CLASS(CppName, Base)                          \
    public:                                                                \
        CppName(MemLabelId label, CreationMode mode) : Base(label, mode) {} \
    };
DAVOR_TEST_MANAGER(TestPlayerSettings, GlobalGameManager)
DAVOR_TEST_MANAGER(TestInputManager, GlobalGameManager)
DAVOR_TEST_MANAGER(TestTagManager, GlobalGameManager)
DAVOR_TEST_MANAGER(TestGraphicsSettings, GlobalGameManager)
DAVOR_TEST_MANAGER(TestBuildSettings, GlobalGameManager)
DAVOR_TEST_MANAGER(TestQualitySettings, GlobalGameManager)
DAVOR_TEST_MANAGER(TestRuntimeInitializeOnLoadManager, GlobalGameManager)
DAVOR_TEST_MANAGER(TestRenderSettings, LevelGameManager)
DAVOR_TEST_MANAGER(TestNotAManager, NamedObject)
DAVOR_TEST_MANAGER(TestPreloadData, NamedObject)
#undef DAVOR_TEST_MANAGER
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestPlayerSettings, "PlayerSettings", "", 93000, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestInputManager, "InputManager", "", 93001, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestTagManager, "TagManager", "", 93002, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestGraphicsSettings, "GraphicsSettings", "", 93003, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestBuildSettings, "BuildSettings", "", 93004, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestQualitySettings, "QualitySettings", "", 93005, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestRuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager", "", 93006,
                                  kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestRenderSettings, "RenderSettings", "", 93007, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestNotAManager, "TestNotAManager", "", 93008, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_CLASS_FULL(TestPreloadData, "PreloadData", "", kPreloadDataClassID, kTypeNoFlags)

namespace
{
template <typename T>
void RegisterUnlessPresent()
{
    const TypeRecord* image = &T::s_TypeRegistration.image;
    if (TypeRegistry::FindTypeByName(image->className) == nullptr && TypeRegistry::FindTypeByClassID(image->classID) == nullptr)
    {
        ASSERT_TRUE(RegisterObjectClass<T>("Test"));
    }
}

Object* CreateNamed(const char* className)
{
    const TypeRecord* type = TypeRegistry::FindTypeByName(className);
    return type != nullptr ? Object::CreateByType(Object::GetTypeStatic(), type) : nullptr;
}

// Serves objects by (path, local identifier) and records every request.
class FakeLoader : public GlobalManagerLoader
{
public:
    std::map<std::pair<std::string, int64_t>, Object*> objects;
    std::vector<std::pair<std::string, int64_t>> requests;
    std::vector<InstanceID> preloadAssets;
    std::vector<InstanceID> loadedAssets;
    bool remainingFails = false;
    std::vector<std::string> remainingPaths;

    Object* LoadObject(const char* path, int64_t localIdentifier) override
    {
        requests.emplace_back(path, localIdentifier);
        auto found = objects.find({path, localIdentifier});
        return found != objects.end() ? found->second : nullptr;
    }
    void GetPreloadAssets(Object*, dynamic_array<InstanceID>& out) override
    {
        for (InstanceID id : preloadAssets)
            out.push_back(id);
    }
    void LoadObjects(const dynamic_array<InstanceID>& ids) override { loadedAssets.assign(ids.begin(), ids.end()); }
    bool LoadRemainingObjects(const char* path) override
    {
        remainingPaths.emplace_back(path);
        return !remainingFails;
    }
};

class ManagerContextTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override
    {
        RegisterUnlessPresent<TestPlayerSettings>();
        RegisterUnlessPresent<TestInputManager>();
        RegisterUnlessPresent<TestTagManager>();
        RegisterUnlessPresent<TestGraphicsSettings>();
        RegisterUnlessPresent<TestBuildSettings>();
        RegisterUnlessPresent<TestQualitySettings>();
        RegisterUnlessPresent<TestRuntimeInitializeOnLoadManager>();
        RegisterUnlessPresent<TestRenderSettings>();
        RegisterUnlessPresent<TestNotAManager>();
        RegisterUnlessPresent<TestPreloadData>();
    }

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        for (int i = 0; i < kManagerCount; ++i)
            SetGlobalManager(i, nullptr);
        InitializeManagerTypes();
    }

    // A loader holding a valid manager at each start-up index.
    void FillStartUpManagers(FakeLoader& loader)
    {
        for (int index : {0, 1, 10, 6, 11, 16})
            loader.objects[{"globalgamemanagers", index + 1}] = CreateNamed(GetManagerClassName(index));
    }
};

const std::string kStartUpFailureTail =
    " (internal index #%).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.";

std::string StartUpFailure(const char* className, int index)
{
    std::string text = std::string("Failed to load ") + className + kStartUpFailureTail;
    text.replace(text.find('%'), 1, std::to_string(index));
    return text;
}
} // namespace

TEST_F(ManagerContextTest, TypeEntriesHoldTheRegisteredClassOfEachIndexName)
{
    const ManagerTable& table = GetManagerTable();
    for (int i = 0; i < kManagerCount; ++i)
    {
        EXPECT_EQ(table.types[i], TypeRegistry::FindTypeByName(GetManagerClassName(i))) << i;
        if (table.types[i] == nullptr)
            continue;
        const TypeRecord* expectedBase = i < kFirstLevelManagerIndex ? GlobalGameManager::GetTypeStatic()
                                                                    : LevelGameManager::GetTypeStatic();
        EXPECT_TRUE(table.types[i]->IsDerivedFrom(expectedBase)) << GetManagerClassName(i);
    }
    EXPECT_STREQ(GetManagerClassName(kTagManagerIndex), "TagManager");
    EXPECT_STREQ(GetManagerClassName(kNavMeshSettingsIndex), "NavMeshSettings");
    EXPECT_NE(table.types[kTagManagerIndex], nullptr);
    EXPECT_EQ(table.types[kClusterInputManagerIndex], nullptr);
    EXPECT_EQ(GetGlobalManager(-1), nullptr);
    EXPECT_EQ(GetGlobalManager(kManagerCount), nullptr);
}

TEST_F(ManagerContextTest, DeletingAManagerClearsEveryEntryThatPointsAtIt)
{
    Object* tags = CreateNamed("TagManager");
    Object* render = CreateNamed("RenderSettings");
    SetGlobalManager(kTagManagerIndex, tags);
    SetGlobalManager(kRenderSettingsIndex, render);
    SetGlobalManager(kLightmapSettingsIndex, tags);
    EXPECT_TRUE(HasGlobalManager(kTagManagerIndex));
    EXPECT_STREQ(tags->GetName(), "TagManager");

    DeleteObjectImmediately(tags);
    EXPECT_EQ(GetGlobalManager(kTagManagerIndex), nullptr);
    EXPECT_EQ(GetGlobalManager(kLightmapSettingsIndex), nullptr);
    EXPECT_EQ(GetGlobalManager(kRenderSettingsIndex), render);
}

TEST_F(ManagerContextTest, StartUpManagersLoadInTheirOrderAndSucceedWhenAllAreThere)
{
    FakeLoader loader;
    FillStartUpManagers(loader);
    EXPECT_EQ(std::string(LoadStartUpManagers("globalgamemanagers", loader).c_str()), "");
    const std::vector<int64_t> expectedOrder = {1, 2, 11, 7, 12, 17};
    ASSERT_EQ(loader.requests.size(), expectedOrder.size());
    for (size_t i = 0; i < expectedOrder.size(); ++i)
    {
        EXPECT_EQ(loader.requests[i].first, "globalgamemanagers");
        EXPECT_EQ(loader.requests[i].second, expectedOrder[i]);
    }
    const std::pair<std::string, int64_t> buildSettingsKey("globalgamemanagers", 11);
    EXPECT_EQ(GetGlobalManager(kBuildSettingsIndex), loader.objects[buildSettingsKey]);
}

TEST_F(ManagerContextTest, StartUpStopsAtAMissingOrWrongTypedManager)
{
    const struct
    {
        int64_t localIdentifier;
        const char* replacement; // null: missing
        const char* expectedClass;
        int expectedIndex;
        size_t requestsMade;
    } cases[] = {
        {2, "TestNotAManager", "InputManager", 1, 2},
        {2, "TagManager", "InputManager", 1, 2},
        {11, nullptr, "BuildSettings", 10, 3},
        {17, nullptr, "RuntimeInitializeOnLoadManager", 16, 6},
    };
    for (const auto& c : cases)
    {
        FakeLoader loader;
        FillStartUpManagers(loader);
        loader.objects[{"globalgamemanagers", c.localIdentifier}] =
            c.replacement != nullptr ? CreateNamed(c.replacement) : nullptr;
        EXPECT_EQ(std::string(LoadStartUpManagers("globalgamemanagers", loader).c_str()),
                  StartUpFailure(c.expectedClass, c.expectedIndex));
        EXPECT_EQ(loader.requests.size(), c.requestsMade) << c.expectedClass;
        const std::pair<std::string, int64_t> key("globalgamemanagers", c.localIdentifier);
        EXPECT_EQ(GetGlobalManager(c.expectedIndex), loader.objects[key]);
    }
}

TEST_F(ManagerContextTest, AllGlobalManagersLoadRegisteredMaskedIndicesThenThePreloadData)
{
    FakeLoader loader;
    FillStartUpManagers(loader);
    loader.objects[{"globalgamemanagers.assets", 1}] = CreateNamed("PreloadData");
    loader.preloadAssets = {2, 4, 6};

    EXPECT_EQ(std::string(LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu, loader).c_str()),
              "");
    std::vector<int64_t> managerRequests;
    for (auto& request : loader.requests)
    {
        if (request.first == "globalgamemanagers")
            managerRequests.push_back(request.second);
    }
    std::vector<int64_t> expected;
    for (int i = 0; i < kGlobalManagerCount; ++i)
    {
        if (GetManagerTable().types[i] != nullptr)
            expected.push_back(i + 1);
    }
    EXPECT_EQ(managerRequests, expected);
    EXPECT_EQ(std::count(managerRequests.begin(), managerRequests.end(), 16), 0);
    EXPECT_EQ(loader.loadedAssets, (std::vector<InstanceID>{2, 4, 6}));
    EXPECT_EQ(loader.remainingPaths, (std::vector<std::string>{"globalgamemanagers.assets"}));

    FakeLoader masked;
    masked.objects[{"globalgamemanagers.assets", 1}] = CreateNamed("PreloadData");
    LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 1u << kTagManagerIndex, masked);
    ASSERT_EQ(masked.requests.size(), 2u);
    EXPECT_EQ(masked.requests[0].second, kTagManagerIndex + 1);
}

TEST_F(ManagerContextTest, AllGlobalManagersReportMissingPreloadDataAndFailedAssetLoading)
{
    const struct
    {
        const char* preloadClass; // null: missing
        bool remainingFails;
        const char* expected;
    } cases[] = {
        {nullptr, false, "PreloadData is missing. It should always be there."},
        {"TestNotAManager", false, "PreloadData is missing. It should always be there."},
        {"PreloadData", true, "PlayerInitEngineGraphics: Loading game manager assets failed"},
    };
    for (const auto& c : cases)
    {
        FakeLoader loader;
        if (c.preloadClass != nullptr)
            loader.objects[{"globalgamemanagers.assets", 1}] = CreateNamed(c.preloadClass);
        loader.remainingFails = c.remainingFails;
        EXPECT_EQ(std::string(LoadAllGlobalManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu, loader)
                                  .c_str()),
                  c.expected);
    }
}
