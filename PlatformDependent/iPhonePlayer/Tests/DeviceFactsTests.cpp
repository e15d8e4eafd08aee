#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"

#include <gtest/gtest.h>

namespace
{
struct ModelCase
{
    const char* model;
    int generation;
    float dpi;
};

TEST(DeviceFacts, ModelGenerationAndDensity)
{
    const ModelCase cases[] = {
        {"iPad6,11", 34, 264.0f},   {"iPhone12,8", 10001, 326.0f}, {"x86_64", 0, 0.0f},
        {"iPhone2,1", 3, 163.0f},   {"iPhone2,2", 10001, 326.0f},  {"iPhone5,2", 13, 326.0f},
        {"iPhone5,3", 17, 326.0f},  {"iPhone10,3", 39, 458.0f},    {"iPhone10,6", 39, 458.0f},
        {"iPhone11,8", 42, 326.0f}, {"iPhone8,2", 26, 401.0f},     {"iPad4,4", 20, 326.0f},
        {"iPad4,7", 23, 326.0f},    {"iPad7,3", 36, 264.0f},       {"iPad7,11", 45, 264.0f},
        {"iPod4,1", 9, 326.0f},     {"iPod9,1", 10003, 326.0f},    {"iPadX", 10002, 264.0f},
        {"iPad2,5", 15, 163.0f},    {"iPad2,1", 10, 132.0f},
    };
    for (const ModelCase& c : cases)
    {
        int generation = ShellModelToGeneration(c.model);
        EXPECT_EQ(c.generation, generation) << c.model;
        EXPECT_EQ(c.dpi, ShellScreenDPIForGeneration(generation)) << c.model;
    }
    EXPECT_EQ(0, ShellModelToGeneration(nullptr));
}

TEST(DeviceFacts, DensityOutsideKnownGenerationsIsZero)
{
    for (int generation : {-1, 0, 2, 4, 7, 46, 47, 51, 10000, 10004})
        EXPECT_EQ(0.0f, ShellScreenDPIForGeneration(generation)) << generation;
}

TEST(DeviceFacts, NotchedPhonesCannotShowUpsideDown)
{
    const struct
    {
        int generation;
        bool upsideDown;
        int mask;
    } cases[] = {{38, true, 30}, {39, false, 26}, {42, false, 26}, {43, true, 30}, {48, false, 26}, {50, false, 26}, {10001, true, 30}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.upsideDown, ShellSupportsUpsideDownForGeneration(c.generation)) << c.generation;
        EXPECT_EQ(c.mask, ShellSupportedOrientationMaskForGeneration(c.generation)) << c.generation;
    }
}

TEST(DeviceFacts, LanguageTags)
{
    const struct
    {
        const char* tag;
        int language;
    } cases[] = {{"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh", 6}, {"pt-BR", 28}, {"nb-NO", 26}, {"ceb", 42},
                 {"zh-HK", 41},      {"zh-TW", 41},      {"iw", 17}, {"sr", 31},    {"hr", 31},    {"e", 42},
                 {"", 42},           {nullptr, 42}};
    for (const auto& c : cases)
        EXPECT_EQ(c.language, LanguageTagToSystemLanguage(c.tag)) << (c.tag ? c.tag : "(null)");
}

TEST(DeviceFacts, DefaultProfileIsAPhone)
{
    const DeviceProfile& profile = GetDeviceProfile();
    ASSERT_NE(nullptr, profile.model);
    EXPECT_GT(profile.screenWidth, 0);
    EXPECT_GT(profile.screenHeight, profile.screenWidth);
    EXPECT_TRUE(IsIPhoneModel());
}
}

namespace
{
TEST(DeviceFacts, PencilAndIdentity)
{
    for (int generation : {27, 30, 35, 36})
        EXPECT_TRUE(ShellSupportsPencilForGeneration(generation)) << generation;
    for (int generation : {0, 26, 34, 10002})
        EXPECT_FALSE(ShellSupportsPencilForGeneration(generation)) << generation;
    EXPECT_EQ(nullptr, ShellAdvertisingIdentifier());
    EXPECT_FALSE(ShellAdvertisingTrackingEnabled());
    EXPECT_GT(ShellProcessorCount(), 0);
    EXPECT_EQ(ShellVendorIdentifier(), ShellDeviceUniqueIdentifier());
}
}
