#include "Runtime/Misc/Version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::vector<std::string> g_Printed;
bool Capture(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Printed.push_back(buffer);
    return false;
}
}

TEST(VersionTest, ParsesTextIntoFiveFields)
{
    struct Case
    {
        const char* text;
        VersionNumber expected;
        bool ok;
        const char* error;
    } cases[] = {
        {"2018.4.15v1", {2018, 4, 15, 2, 1}, true, nullptr},
        {"2018.4.15f1", {2018, 4, 15, 2, 1}, true, nullptr},
        {"2018", {2018, 0, 0, 2, 0}, true, nullptr},
        {"", {0, 0, 0, 2, 0}, true, nullptr},
        {"2019.1.0b12", {2019, 1, 0, 1, 12}, true, nullptr},
        {"2019.1.0B12trailing", {2019, 1, 0, 1, 12}, true, nullptr},
        {"1.2.3x9", {1, 2, 3, 4, 0}, true, nullptr},
        {"5.0.0a1", {5, 0, 0, 0, 1}, true, nullptr},
        {"1.2.3p", {1, 2, 3, 3, 0}, true, nullptr},
        {"1,2", {1, 0, 0, 0, 0}, false, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"v1", {0, 0, 0, 0, 0}, false, "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"1.2.3q", {1, 2, 3, 0, 0}, false, "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"1.x", {1, 0, 0, 0, 0}, false, "Invalid version provided - number digit(0 - 9) or end of string expected, got x"},
    };
    SetConsolePrintHook(Capture);
    for (const Case& c : cases)
    {
        g_Printed.clear();
        VersionNumber v;
        EXPECT_EQ(c.ok, ParseVersion(v, c.text)) << c.text;
        EXPECT_EQ(c.expected.major, v.major) << c.text;
        EXPECT_EQ(c.expected.minor, v.minor) << c.text;
        EXPECT_EQ(c.expected.patch, v.patch) << c.text;
        EXPECT_EQ(c.expected.releaseType, v.releaseType) << c.text;
        EXPECT_EQ(c.expected.build, v.build) << c.text;
        if (c.error)
        {
            ASSERT_EQ(1u, g_Printed.size()) << c.text;
            EXPECT_EQ(0u, g_Printed[0].find(c.error)) << g_Printed[0];
        }
        else
            EXPECT_TRUE(g_Printed.empty()) << c.text;
    }
    SetConsolePrintHook(nullptr);
}

TEST(VersionTest, OrdersFieldByField)
{
    VersionNumber a, b, c;
    ParseVersion(a, "2018.4.15b3");
    ParseVersion(b, "2018.4.15v1");
    ParseVersion(c, "2018.4.16a1");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(b < b);
    EXPECT_TRUE(b == GetEngineVersion());
}

TEST(VersionTest, HugeNumbersSaturate)
{
    VersionNumber v;
    EXPECT_TRUE(ParseVersion(v, "99999999999999.1"));
    EXPECT_EQ(INT32_MAX, v.major);
    EXPECT_EQ(1, v.minor);
}
