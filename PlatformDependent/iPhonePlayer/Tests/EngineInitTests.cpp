#include "PlatformDependent/iPhonePlayer/EngineInit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
std::vector<std::string> g_Printed;
bool Capture(int, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Printed.push_back(buffer);
    return false;
}

struct BundleFixture : ::testing::Test
{
    void SetUp() override
    {
        char name[] = "/tmp/bundleXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Bundle = name;
        g_Printed.clear();
        SetConsolePrintHook(Capture);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        GetFileSystem().Delete(m_Bundle.c_str(), true);
    }
    std::string m_Bundle;
};
}

TEST_F(BundleFixture, BootConfigFileIsMergedWithArguments)
{
    ASSERT_EQ(0, mkdir((m_Bundle + "/Data").c_str(), 0755));
    FILE* file = fopen((m_Bundle + "/Data/boot.config").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs("gfx-enable-gfx-jobs=1\nwait-for-native-debugger=0\n", file);
    fclose(file);
    const char* argv[] = {"player", "-wait-for-native-debugger", "1"};
    EXPECT_TRUE(ReadBootConfig(m_Bundle.c_str(), 3, argv));
    EXPECT_STREQ("1", BootConfig::GetGlobalConfig().GetValue("gfx-enable-gfx-jobs"));
    EXPECT_STREQ("1", BootConfig::GetGlobalConfig().GetValue("wait-for-native-debugger"));
    EXPECT_FALSE(BootConfig::HasKey("player"));
    EXPECT_TRUE(g_Printed.empty());
}

TEST_F(BundleFixture, MissingBootConfigWarnsAndUsesArguments)
{
    BootConfig::GetGlobalConfig().Set("stale", "1");
    const char* argv[] = {"player", "-headless"};
    EXPECT_FALSE(ReadBootConfig(m_Bundle.c_str(), 2, argv));
    EXPECT_TRUE(BootConfig::HasKey("headless"));
    EXPECT_FALSE(BootConfig::HasKey("stale"));
    ASSERT_EQ(1u, g_Printed.size());
    EXPECT_EQ(0u, g_Printed[0].find("no boot config - using default values"));
}

const char* kArguments[] = {"player", "-batchmode", "-nographics"};

TEST(EngineInitDeathTest, EngineInitRuntimeStoresArgumentsAndStartsRuntime)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Capture);
            EngineInitRuntime(3, kArguments);
            int failures = 0;
            failures += !IsRuntimeInitialized();
            failures += GetArgc() != 3;
            failures += !IsHeadless();
            failures += !BootConfig::HasKey("nographics");
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
