#include "Runtime/Misc/CachingVersionBindings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Internal calls reached the way script code reaches them: by signature in the runtime's table.
template<typename Function>
Function ICall(const char* signature)
{
    return reinterpret_cast<Function>(const_cast<void*>(ScriptRuntime::ResolveInternalCall(signature)));
}

bool IsVersionCached(const std::string& url, const std::string& name, const Hash128& hash)
{
    return ICall<bool (*)(Obj, Obj, const Hash128*)>(
        "DavorEngine.Caching::IsVersionCached_Injected(System.String,System.String,DavorEngine.Hash128&)")(
        ScriptingStringNew(url.c_str()), ScriptingStringNew(name.c_str()), &hash);
}

bool MarkAsUsed(const std::string& url, const std::string& name, const Hash128& hash)
{
    return ICall<bool (*)(Obj, Obj, const Hash128*)>("DavorEngine.Caching::MarkAsUsed_Injected(System.String,System.String,DavorEngine.Hash128&)")(
        ScriptingStringNew(url.c_str()), ScriptingStringNew(name.c_str()), &hash);
}

int32_t AddCache(const std::string& path, bool readOnly)
{
    int32_t cache = -7;
    ICall<void (*)(Obj, bool, int32_t*)>("DavorEngine.Caching::AddCache_Injected(System.String,System.Boolean,DavorEngine.Cache&)")(
        ScriptingStringNew(path.c_str()), readOnly, &cache);
    return cache;
}

int32_t GetCacheByPath(const std::string& path)
{
    int32_t cache = -7;
    ICall<void (*)(Obj, int32_t*)>("DavorEngine.Caching::GetCacheByPath_Injected(System.String,DavorEngine.Cache&)")(ScriptingStringNew(path.c_str()),
                                                                                                                     &cache);
    return cache;
}

void SetCurrentCacheForWriting(int32_t cache)
{
    ICall<void (*)(const int32_t*)>("DavorEngine.Caching::set_currentCacheForWriting_Injected(DavorEngine.Cache&)")(&cache);
}

bool IsValid(int32_t handle)
{
    return ICall<bool (*)(int32_t)>("DavorEngine.Cache::Cache_IsValid(System.Int32)")(handle);
}

// "Class: message" of the script exception the call raised, or "" when it raised none.
template<typename Call>
std::string Raised(Call call)
{
    try
    {
        call();
    }
    catch (const ScriptRuntime::ManagedException& exception)
    {
        return std::string(exception.GetException()->GetClass()->name) + ": " + ScriptRuntime::GetExceptionMessage(exception.GetException()).c_str();
    }
    return "";
}

Hash128 TestHash(uint8_t seed)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = static_cast<uint8_t>(seed + i);
    return hash;
}

class CachingScriptCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor_cachecalls_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        SetCachingRootFolder(m_Root.c_str());
        ScriptRuntime::EnsureInitialized();
        InternalCallRegistrar();
    }
    void TearDown() override
    {
        CleanupCachingManager();
        SetCachingRootFolder("");
        DeleteFileOrDirectory(m_Root.c_str());
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    void MakeVersion(const std::string& folder, uint64_t time)
    {
        ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
        ASSERT_TRUE(WriteBytesToFile("data", 4, (folder + "/__data").c_str()));
        dynamic_array<core::string> names;
        names.push_back(core::string("__data"));
        ASSERT_NE(0u, WriteEntryInfo(folder.c_str(), names, time));
    }

    std::string m_Root;
};
} // namespace

TEST_F(CachingScriptCallsTest, VersionQueriesFindAVersionByURLOrNameAndMarkItUsed)
{
    GetCachingManager().GetDefaultCache()->WaitForIndex();
    const Hash128 hash = TestHash(3);
    const std::string url = "https://host/files/level1.bundle?v=2";
    EXPECT_FALSE(IsVersionCached(url, "", hash));
    EXPECT_FALSE(MarkAsUsed(url, "", hash));

    const std::string folder = Path("Shared/level1/") + Hash128ToString(hash).c_str();
    MakeVersion(folder, 1000);
    EXPECT_TRUE(IsVersionCached(url, "", hash));
    EXPECT_TRUE(IsVersionCached("", "level1", hash));
    EXPECT_FALSE(IsVersionCached(url, "Pack", hash));
    EXPECT_FALSE(IsVersionCached(url, "", TestHash(4)));

    EXPECT_TRUE(MarkAsUsed(url, "", hash));
    uint64_t time = 0;
    ASSERT_TRUE(ReadEntryInfo(folder.c_str(), &time, nullptr));
    EXPECT_GT(time, 1000u);
}

TEST_F(CachingScriptCallsTest, AddedCachesAreFoundValidAndChosenForWritingUnlessReadOnly)
{
    CachingManager& manager = GetCachingManager();
    const int32_t added = AddCache(Path("Caches\\Extra"), false);
    ASSERT_NE(nullptr, manager.GetCacheByHandle(added));
    manager.GetCacheByHandle(added)->WaitForIndex();
    EXPECT_TRUE(IsValid(added));
    EXPECT_FALSE(IsValid(added + 100));
    EXPECT_EQ(added, GetCacheByPath(Path("CACHES/extra")));
    EXPECT_EQ(-1, GetCacheByPath(Path("Caches/Other")));

    // A version in the added cache is found through it.
    const Hash128 hash = TestHash(5);
    MakeVersion(Path("Caches/Extra/pack/") + Hash128ToString(hash).c_str(), 1000);
    EXPECT_TRUE(IsVersionCached("https://host/pack.bundle", "", hash));

    SetCurrentCacheForWriting(added);
    EXPECT_EQ(manager.GetCacheByHandle(added), manager.GetCurrentCacheForWriting());

    const int32_t readOnly = AddCache(Path("Shipped"), true);
    manager.GetCacheByHandle(readOnly)->WaitForIndex();
    EXPECT_EQ("InvalidOperationException: The input cache '" + Path("Shipped") + "' is readonly.",
              Raised([&] { SetCurrentCacheForWriting(readOnly); }));
    EXPECT_EQ("InvalidOperationException: The input cache is invalid.", Raised([&] { SetCurrentCacheForWriting(readOnly + 100); }));
    EXPECT_EQ(manager.GetCacheByHandle(added), manager.GetCurrentCacheForWriting());

    // An empty folder is refused: it would put versions at the root of the file system.
    EXPECT_EQ("ArgumentException: Invalid empty input cache path.", Raised([&] { AddCache("", false); }));
    EXPECT_FALSE(IsValid(readOnly + 1));
    EXPECT_EQ("ArgumentException: Invalid empty input cache path.", Raised([&] { GetCacheByPath(""); }));
}
