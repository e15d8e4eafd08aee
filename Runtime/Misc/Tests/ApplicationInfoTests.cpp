#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Misc/ApplicationInfo.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
int g_VersionReads = 0;
core::string ReadVersion()
{
    ++g_VersionReads;
    return core::string("1.2.3", kMemString);
}

int g_InstallerReads = 0;
core::string ReadEmptyInstaller()
{
    ++g_InstallerReads;
    return core::string(kMemString);
}

int g_Refreshes = 0;
bool RefreshTracked(AdvertisingIdentifierRequest& request)
{
    ++g_Refreshes;
    request.SetIdentifier("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    request.SetTrackingEnabled(true);
    return true;
}

class RecordingCallback : public AdvertisingIdentifierCallback
{
public:
    RecordingCallback(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void OnAdvertisingIdentifier(AdvertisingIdentifierRequest& request, bool trackingEnabled, const core::string& errorText) override
    {
        m_Log.push_back(m_Name + ":" + request.GetIdentifier().c_str() + (trackingEnabled ? ":on" : ":off") + ":" + errorText.c_str());
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class ApplicationInfoTest : public testing::Test
{
protected:
    void SetUp() override { StaticInitRegistry::InitializeAll(); }
    void TearDown() override
    {
        AdvertisingIdentifierRequest::SetRefreshFunction(nullptr);
        StaticInitRegistry::CleanupAll();
    }
};
} // namespace

TEST_F(ApplicationInfoTest, EachFieldIsReadFromTheBundleOnce)
{
    ApplicationInfoCache* cache = GetApplicationInfoCache();
    ASSERT_NE(cache, nullptr);
    g_VersionReads = 0;
    EXPECT_STREQ(cache->Get(ApplicationInfoCache::kApplicationVersion, &ReadVersion).c_str(), "1.2.3");
    EXPECT_STREQ(cache->Get(ApplicationInfoCache::kApplicationVersion, &ReadVersion).c_str(), "1.2.3");
    EXPECT_EQ(g_VersionReads, 1);
    // Fields are independent.
    EXPECT_STREQ(cache->Get(ApplicationInfoCache::kBundleVersion, &ReadVersion).c_str(), "1.2.3");
    EXPECT_EQ(g_VersionReads, 2);

    g_InstallerReads = 0;
    EXPECT_TRUE(cache->Get(ApplicationInfoCache::kInstallerName, &ReadEmptyInstaller).empty());
    EXPECT_TRUE(cache->Get(ApplicationInfoCache::kInstallerName, &ReadEmptyInstaller).empty());
    EXPECT_EQ(g_InstallerReads, 1);
}

TEST_F(ApplicationInfoTest, RequestCallsEveryWaitingCallbackOnceThenEmptiesTheList)
{
    AdvertisingIdentifierRequest::SetRefreshFunction(&RefreshTracked);
    AdvertisingIdentifierRequest* request = GetAdvertisingIdentifierRequest();
    ASSERT_NE(request, nullptr);
    std::vector<std::string> log;
    RecordingCallback first(log, "first");
    RecordingCallback second(log, "second");

    g_Refreshes = 0;
    EXPECT_TRUE(request->Request(&first));
    EXPECT_EQ(log, std::vector<std::string>{"first:6F9619FF-8B86-D011-B42D-00C04FC964FF:on:"});
    EXPECT_EQ(request->GetWaitingCount(), 0u);

    EXPECT_TRUE(request->Request(&second));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "second:6F9619FF-8B86-D011-B42D-00C04FC964FF:on:");
    EXPECT_EQ(g_Refreshes, 2);
}

TEST_F(ApplicationInfoTest, WithoutAPlatformAnswerTheIdentifierIsUnavailable)
{
    std::vector<std::string> log;
    RecordingCallback callback(log, "analytics");
    GetAdvertisingIdentifierRequest()->Request(&callback);
    EXPECT_EQ(log, std::vector<std::string>{"analytics::off:"});
}

namespace
{
// Asks again from inside its own notification; must not deadlock or lose the inner request.
class ReRequestingCallback : public AdvertisingIdentifierCallback
{
public:
    int calls = 0;
    RecordingCallback* inner = nullptr;
    void OnAdvertisingIdentifier(AdvertisingIdentifierRequest& request, bool, const core::string&) override
    {
        if (++calls == 1)
            request.Request(inner);
    }
};
} // namespace

TEST_F(ApplicationInfoTest, CallbackMayRequestAgain)
{
    std::vector<std::string> log;
    RecordingCallback inner(log, "inner");
    ReRequestingCallback outer;
    outer.inner = &inner;
    GetAdvertisingIdentifierRequest()->Request(&outer);
    EXPECT_EQ(outer.calls, 1);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(GetAdvertisingIdentifierRequest()->GetWaitingCount(), 0u);
}
