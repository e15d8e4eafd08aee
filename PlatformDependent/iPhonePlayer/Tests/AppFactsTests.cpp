#include "PlatformDependent/iPhonePlayer/AppFacts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Profile(const char* body)
{
    // The property list sits inside binary signature bytes, as in a real profile.
    return std::string("\x30\x80\x06\x09garbage", 12) + "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>" + body +
           "</dict>\n</plist>" + std::string("\x00\x01trailer", 9);
}

TEST(AppFacts, InstallModeFromProfile)
{
    const struct
    {
        const char* body;
        int32_t mode;
    } cases[] = {
        {"<key>ProvisionsAllDevices</key><true/><key>ProvisionedDevices</key><array><string>a</string></array>", 4},
        {"<key>ProvisionedDevices</key><array/>", 1},
        {"<key>ProvisionedDevices</key><array><string>a</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
         2},
        {"<key>ProvisionedDevices</key><array><string>a</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>",
         3},
        {"<key>ProvisionedDevices</key><array><string>a</string></array>", 3},
        {"<key>ProvisionsAllDevices</key><false/>", 1},
        {"<key>Name</key><string>broken", 1},
    };
    for (const auto& c : cases)
    {
        std::string text = Profile(c.body);
        EXPECT_EQ(c.mode, InstallModeFromProfileText(text.data(), text.size())) << c.body;
    }
    const char* const malformed[] = {"<plist><dict><key>ProvisionsAllDevices</key><true/></dict></plist>", // at the very start
                                     "xx<plist><dict><key>ProvisionsAllDevices</key><true/></dict>",      // no end
                                     "no list at all", ""};
    for (const char* text : malformed)
        EXPECT_EQ(1, InstallModeFromProfileText(text, strlen(text))) << text;
    EXPECT_EQ(1, InstallModeFromProfileText(nullptr, 0));
}

TEST(AppFacts, StoreBuildWithoutProfile)
{
    ApplicationFacts facts;
    EXPECT_EQ(1, GetInstallMode(facts));
    EXPECT_STREQ("Apple Store", GetInstallerName(facts));
    // Missing bundle values read as empty, not as failures.
    EXPECT_STREQ("", GetBundleVersion(facts));
    EXPECT_STREQ("", GetApplicationVersion(facts));
    EXPECT_EQ(nullptr, GetLaunchStoryboardName());
}

TEST(AppFacts, RecordedFactsAreKept)
{
    ApplicationFacts facts;
    facts.installMode = 3;
    facts.sandboxProbe = 2;
    facts.applicationVersion = "1.2";
    EXPECT_EQ(3, GetInstallMode(facts));
    EXPECT_STREQ("", GetInstallerName(facts));
    EXPECT_EQ(2, IsDeviceJailbroken(facts));
    EXPECT_STREQ("1.2", GetApplicationVersion(facts));
    ApplicationFacts probed;
    int32_t result = IsDeviceJailbroken(probed);
    EXPECT_TRUE(result == 1 || result == 2);
    EXPECT_EQ(result, probed.sandboxProbe);
}

TEST(AppFacts, ReachabilityFlags)
{
    const struct
    {
        bool have;
        uint32_t flags;
        int32_t answer;
    } cases[] = {
        {false, 0, 0},
        {true, 0, 0},
        {true, kReachabilityReachable, 2},
        {true, kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired, 1},
        {true, kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {true, kReachabilityReachable | kReachabilityIsWWAN, 1},
        {true, kReachabilityIsWWAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, ReachabilityFromFlags(c.have, c.flags)) << c.flags;
    int32_t now = GetInternetReachability();
    EXPECT_TRUE(now >= 0 && now <= 2);
}

TEST(AppFacts, LoadedImagesLeaveOutTheExecutable)
{
    core::string executable = GetExecutablePath();
    ASSERT_FALSE(executable.empty());
    dynamic_array<core::string> paths;
    GetLoadedImagePaths(paths);
    bool sawCLibrary = false;
    for (const core::string& path : paths)
    {
        EXPECT_NE(executable, path);
        if (path.find("libc.so") != core::string::npos)
            sawCLibrary = true;
    }
    EXPECT_TRUE(sawCLibrary);
}
}
