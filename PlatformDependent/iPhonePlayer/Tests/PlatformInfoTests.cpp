#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

TEST(PlatformInfoTest, MemoryAndProcessorsArePositiveAndCached)
{
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_EQ(GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ(GetProcessorCount(), GetProcessorCount());
}

TEST(PlatformInfoTest, TimeSinceStartupStartsAtZeroAndNeverGoesBack)
{
    EXPECT_EQ(0.0, GetTimeSinceStartup());
    double previous = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        double now = GetTimeSinceStartup();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_LT(previous, 60.0);
}

TEST(PlatformInfoTest, DeviceIdentifierIsStableUUIDText)
{
    const char* id = GetDeviceUniqueIdentifier();
    ASSERT_NE(nullptr, id);
    ASSERT_EQ(36u, strlen(id));
    for (int i = 0; i < 36; ++i)
    {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ('-', id[i]);
        else
            EXPECT_TRUE(isxdigit(static_cast<unsigned char>(id[i])) && !islower(static_cast<unsigned char>(id[i]))) << id;
    }
    std::string first = id;
    EXPECT_EQ(first, GetDeviceUniqueIdentifier());
}
