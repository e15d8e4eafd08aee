#include "Runtime/Misc/PlayerSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
struct WeldCase
{
    const char* what;
    std::vector<Vector3f> positions;
    std::vector<WeldVertexAttributes> attributes;
    std::vector<uint32_t> indices;
    bool welded;
    std::vector<uint32_t> remap;
    size_t outputCount;
    std::vector<uint32_t> outputIndices;
};

WeldVertexAttributes Attributes(float first)
{
    return WeldVertexAttributes{{first, 0, 0, 0}, {1, 2, 3, 4}};
}

template <class T> dynamic_array<T> Array(const std::vector<T>& values)
{
    dynamic_array<T> array;
    for (const T& value : values)
        array.push_back(value);
    return array;
}
} // namespace

TEST(PlayerSupportTest, PlatformFacts)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_GT(GetTimeStamp(), 1600000000);
}

TEST(PlayerSupportTest, WeldsEqualPositionsAndMatchingAttributes)
{
    const Vector3f a{1, 2, 3}, b{4, 5, 6};
    const WeldCase cases[] = {
        {"no duplicates", {a, b}, {}, {0, 1, 1}, false, {0, 1}, 2, {0, 1, 1}},
        {"one duplicate", {a, b, a}, {}, {2, 1, 0}, true, {0, 1, 0}, 2, {0, 1, 0}},
        {"attributes 2e-6 apart stay",
         {a, a},
         {Attributes(0.5f), Attributes(0.5f + 2e-6f)},
         {0, 1},
         false,
         {0, 1},
         2,
         {0, 1}},
        {"attributes 1e-7 apart weld", {a, a}, {Attributes(0.5f), Attributes(0.5f + 1e-7f)}, {1}, true, {0, 0}, 1, {0}},
        {"an index past the vertices is kept", {a, a}, {}, {1, 7}, true, {0, 0}, 1, {0, 7}},
    };
    for (const WeldCase& c : cases)
    {
        dynamic_array<Vector3f> positions = Array(c.positions);
        dynamic_array<WeldVertexAttributes> attributes = Array(c.attributes);
        dynamic_array<uint32_t> indices = Array(c.indices);
        dynamic_array<uint32_t> remap;
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.welded) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(remap.begin(), remap.end()), c.remap) << c.what;
        EXPECT_EQ(positions.size(), c.outputCount) << c.what;
        EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), c.outputIndices) << c.what;
        if (!c.attributes.empty())
        {
            EXPECT_EQ(attributes.size(), c.outputCount) << c.what;
        }
    }
}

TEST(PlayerSupportTest, SignedZerosCompareEqualAndShareTheirBucket)
{
    // The sign bit is bit 31 of each term, which the hash masks off: both zeros meet and weld.
    dynamic_array<Vector3f> positions = Array(std::vector<Vector3f>{{0.0f, 1, 0}, {-0.0f, 1, -0.0f}, {9, 9, 9}});
    dynamic_array<uint32_t> indices = Array(std::vector<uint32_t>{1, 2});
    dynamic_array<uint32_t> remap;
    EXPECT_TRUE(WeldVerticesNoAttributes(positions, indices, remap));
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()), (std::vector<uint32_t>{0, 1}));
}

TEST(PlayerSupportTest, MismatchedAttributeCountChangesNothing)
{
    dynamic_array<Vector3f> positions = Array(std::vector<Vector3f>{{1, 1, 1}, {1, 1, 1}});
    dynamic_array<WeldVertexAttributes> attributes = Array(std::vector<WeldVertexAttributes>{Attributes(0)});
    dynamic_array<uint32_t> indices = Array(std::vector<uint32_t>{0, 1});
    dynamic_array<uint32_t> remap;
    EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(indices[1], 1u);
}

TEST(PlayerSupportTest, SceneGameObjectsLeaveOutStoredAndKeptObjects)
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterGameObjectClasses());
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());
    auto make = [] { return Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()); };
    Object* plain = make();
    Object* stored = make();
    stored->SetIsPersistent(true);
    Object* kept = make();
    kept->SetHideFlags(4);
    dynamic_array<InstanceID> ids;
    ids.push_back(42);
    CollectSceneGameObjects(ids);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{42, plain->GetInstanceID()}));
    for (Object* object : {plain, stored, kept})
        Object::DeleteRegisteredObject(object);
}

TEST(PlayerSupportTest, CacheHandlesAreValidOnlyWhileTheirCacheExists)
{
    StaticInitRegistry::InitializeAll();
    EXPECT_FALSE(IsCacheValid(123456));
    CacheHandle handle = GetCachingManager().AddCachePath("/tmp", true);
    EXPECT_TRUE(IsCacheValid(handle));
    CleanupCachingManager();
}

namespace
{
void RecordError(void* user, const LogEntry& entry, LogType, bool)
{
    static_cast<std::vector<std::string>*>(user)->push_back(entry.message);
}

std::string MakeFolder()
{
    char pattern[] = "/tmp/davor_move_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}
} // namespace

// A cache move never replaces what is already there and reports every failure by name.
TEST(PlayerSupportTest, CacheMovesRefuseAnExistingDestinationAndReportFailures)
{
    const std::string root = MakeFolder();
    ASSERT_FALSE(root.empty());
    const std::string source = root + "/version";
    const std::string taken = root + "/taken";
    ASSERT_TRUE(CreateDirectoryRecursive(source.c_str()));
    ASSERT_TRUE(WriteBytesToFile("abc", 3, (source + "/__data").c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, taken.c_str()));
    std::vector<std::string> errors;
    RegisterLogCallback(&RecordError, &errors);

    EXPECT_FALSE(MoveCacheFile(source.c_str(), taken.c_str()));
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to move cache file '" + source + "' to '" + taken +
                                                "': destination exists"}));
    EXPECT_TRUE(IsFileCreated((source + "/__data").c_str()));

    errors.clear();
    const std::string missing = root + "/missing";
    EXPECT_FALSE(MoveCacheFile(missing.c_str(), (root + "/elsewhere").c_str()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0].rfind("Unable to move cache file '" + missing + "' to '" + root + "/elsewhere': error code - ", 0),
        0u)
        << errors[0];

    // The folder move clears an old directory in the way and makes the missing parents.
    errors.clear();
    const std::string target = root + "/new/layout/version";
    ASSERT_TRUE(CreateDirectoryRecursive((target + "/stale").c_str()));
    EXPECT_TRUE(MoveReplacingFolder(source.c_str(), target.c_str()));
    EXPECT_TRUE(IsFileCreated((target + "/__data").c_str()));
    EXPECT_FALSE(IsDirectoryCreated((target + "/stale").c_str()));
    EXPECT_FALSE(IsDirectoryCreated(source.c_str()));
    EXPECT_TRUE(errors.empty());

    UnregisterLogCallback(&RecordError, &errors);
    DeleteFileOrDirectory(root.c_str());
}
