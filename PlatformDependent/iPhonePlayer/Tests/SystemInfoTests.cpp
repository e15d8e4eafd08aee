#include "PlatformDependent/iPhonePlayer/SystemInfo.h"

#include <cstring>
#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

namespace
{
TEST(SystemInfo, VersionNumbers)
{
    const struct
    {
        const char* text;
        int number;
    } cases[] = {{"12.4", 120400}, {"13.1.2", 130102}, {"6", 60000}, {"", 0}, {"abc", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.number, ParseOSVersionNumber(c.text)) << (c.text ? c.text : "(null)");
    EXPECT_GT(GetOSVersionNumber(), 0);
}

TEST(SystemInfo, LanguageCodes)
{
    EXPECT_STREQ("af", GetSystemLanguageCode(0));
    EXPECT_STREQ("hr", GetSystemLanguageCode(31));
    EXPECT_STREQ("zh-hans", GetSystemLanguageCode(40));
    EXPECT_STREQ("zh-hant", GetSystemLanguageCode(41));
    EXPECT_STREQ("", GetSystemLanguageCode(42));
    EXPECT_STREQ("", GetSystemLanguageCode(-1));
}

TEST(SystemInfo, GraphicsMemoryIsAQuarterOfThePowerOfTwoAbove)
{
    EXPECT_EQ(512, GetGraphicsMemoryMBForPhysical(2048));
    EXPECT_EQ(512, GetGraphicsMemoryMBForPhysical(1900));
    EXPECT_EQ(1024, GetGraphicsMemoryMBForPhysical(2049));
    EXPECT_EQ(0, GetGraphicsMemoryMBForPhysical(0));
}

TEST(SystemInfo, SystemTexts)
{
    EXPECT_STREQ("iPhonePlayer", GetPlatformName());
    EXPECT_NE(nullptr, strchr(GetOperatingSystemString(), ' '));
    EXPECT_STRNE("", GetProcessorTypeString());
}

TEST(SystemInfo, ClocksAreBootRelativeAndStartAtZero)
{
    EXPECT_EQ(0.0, GetTimeSinceStartup());
    double boot = GetTimeSinceBoot();
    EXPECT_GT(boot, 0.0);
    EXPECT_GE(GetTimeSinceBoot(), boot);
    double later = GetTimeSinceStartup();
    EXPECT_GE(later, 0.0);
    EXPECT_LE(later, GetTimeSinceBoot());
}
}
