#include "PlatformDependent/iPhonePlayer/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace
{
TEST(SystemFonts, MissingFamilyAnswersTheEmptyRecord)
{
    for (const char* family : {"No Such Family Anywhere", "", static_cast<const char*>(nullptr)})
    {
        SystemFontInfo info = FindSystemFont(family, true, false);
        EXPECT_TRUE(info.name.empty());
        EXPECT_TRUE(info.family.empty());
        EXPECT_TRUE(info.path.empty());
        EXPECT_FALSE(info.bold);
        EXPECT_FALSE(info.italic);
    }
}

TEST(SystemFonts, ListedFacesCanBeFoundByFamily)
{
    dynamic_array<SystemFontInfo> fonts;
    GetSystemFontList(fonts);
    if (fonts.empty())
        GTEST_SKIP() << "no fonts installed";
    const SystemFontInfo& first = fonts[0];
    EXPECT_FALSE(first.family.empty());
    EXPECT_FALSE(first.path.empty());
    for (bool bold : {false, true})
    {
        for (bool italic : {false, true})
        {
            SystemFontInfo found = FindSystemFont(first.family.c_str(), bold, italic);
            EXPECT_FALSE(found.path.empty()) << first.family.c_str();
            // The flags describe the face found; a family with every style gives the one asked for.
            bool hasStyle = false;
            for (const SystemFontInfo& face : fonts)
                if (face.family == first.family && face.bold == bold && face.italic == italic)
                    hasStyle = true;
            if (hasStyle)
            {
                EXPECT_EQ(bold, found.bold) << found.style.c_str();
                EXPECT_EQ(italic, found.italic) << found.style.c_str();
            }
        }
    }
}

TEST(SystemFonts, DescriptorWithoutAttributesIsEmpty)
{
    FcPattern* pattern = FcPatternCreate();
    SystemFontInfo info = DescribeFontDescriptor(pattern);
    EXPECT_TRUE(info.path.empty());
    EXPECT_TRUE(info.style.empty());
    EXPECT_FALSE(info.bold);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Sample"));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_OBLIQUE);
    info = DescribeFontDescriptor(pattern);
    EXPECT_EQ(core::string("Sample"), info.family);
    EXPECT_TRUE(info.path.empty());
    EXPECT_TRUE(info.bold);
    EXPECT_TRUE(info.italic);
    FcPatternDestroy(pattern);
    EXPECT_TRUE(DescribeFontDescriptor(nullptr).family.empty());
}
}
