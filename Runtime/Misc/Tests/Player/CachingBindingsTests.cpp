#include "Runtime/Misc/CachingBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
class CachingBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticInitRegistry::InitializeAll();
        ScriptRuntime::EnsureInitialized();
        m_Writable = GetCachingManager().AddCachePath("/tmp/Davor Caches/Writable", false);
        m_ReadOnly = GetCachingManager().AddCachePath("/tmp/Davor Caches/ReadOnly", true);
    }
    void TearDown() override { CleanupCachingManager(); }

    // The class and message of the script exception the call raises ("" when none).
    template <class Call>
    static std::string Raised(Call call, std::string* message = nullptr)
    {
        try
        {
            call();
        }
        catch (const ScriptRuntime::ManagedException& exception)
        {
            if (message != nullptr)
                *message = ScriptRuntime::GetExceptionMessage(exception.GetException()).c_str();
            return exception.GetException()->GetClass()->name;
        }
        return "";
    }

    CacheHandle m_Writable = 0;
    CacheHandle m_ReadOnly = 0;
};
} // namespace

TEST_F(CachingBindingsTest, FindsACacheByPathIgnoringCaseAndSlashDirection)
{
    int32_t handle = 0;
    CachingBindings::GetCacheByPath_Injected(ScriptingStringNew("\\TMP\\davor caches\\writable"), &handle);
    EXPECT_EQ(handle, m_Writable);
    CachingBindings::GetCacheByPath_Injected(ScriptingStringNew("/tmp/Davor Caches/Never Added"), &handle);
    EXPECT_EQ(handle, -1);

    std::string message;
    handle = 77;
    EXPECT_EQ(Raised([&] { CachingBindings::GetCacheByPath_Injected(ScriptingStringNew(""), &handle); }, &message), "ArgumentException");
    EXPECT_EQ(message, "Invalid empty input cache path.");
    EXPECT_EQ(handle, 77);
}

TEST_F(CachingBindingsTest, ChoosingTheCacheForWritingRefusesUnknownAndReadOnlyCaches)
{
    CachingManager& manager = GetCachingManager();
    CachingBindings::set_currentCacheForWriting_Injected(&m_Writable);
    Cache* chosen = manager.GetCurrentCacheForWriting();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetHandle(), m_Writable);

    std::string message;
    EXPECT_EQ(Raised([&] { CachingBindings::set_currentCacheForWriting_Injected(&m_ReadOnly); }, &message), "InvalidOperationException");
    EXPECT_EQ(message, "The input cache '/tmp/Davor Caches/ReadOnly' is readonly.");
    const int32_t unknown = 987654;
    EXPECT_EQ(Raised([&] { CachingBindings::set_currentCacheForWriting_Injected(&unknown); }, &message), "InvalidOperationException");
    EXPECT_EQ(message, "The input cache is invalid.");
    EXPECT_EQ(manager.GetCurrentCacheForWriting(), chosen);

    EXPECT_TRUE(CachingBindings::Cache_IsValid(m_ReadOnly));
    EXPECT_FALSE(CachingBindings::Cache_IsValid(unknown));
}
