#include "Classes/UI/SplashScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Names(int32_t idiom, const LaunchOrientationFlags& flags, double width, double height, int32_t orientation, double scale)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    LaunchImageNames(idiom, flags, UIKitSize{width, height}, orientation, scale, names);
    std::vector<std::string> out;
    for (const core::string& name : names)
        out.emplace_back(name.c_str());
    return out;
}

TEST(LaunchImageNames, CandidatesFollowScreenSizeScaleAndOrientation)
{
    LaunchOrientationFlags portrait;
    portrait.portrait = true;
    LaunchOrientationFlags landscape;
    landscape.landscapeLeft = true;

    using List = std::vector<std::string>;
    EXPECT_EQ((List{"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}), Names(0, portrait, 375, 667, 1, 2.0));
    EXPECT_EQ((List{"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}), Names(0, portrait, 375, 667, 1, 1.0));
    EXPECT_EQ((List{"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}), Names(0, portrait, 568, 320, 3, 2.0));
    EXPECT_EQ((List{"LaunchImage-800-Landscape-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}), Names(0, landscape, 736, 414, 3, 3.0));
    EXPECT_EQ((List{"LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}), Names(0, portrait, 375, 812, 1, 3.0));
    EXPECT_EQ((List{"LaunchImage-1100-Portrait-2436h", "LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage"}), Names(0, portrait, 375, 812, 1, 2.0));
    // An unknown size gets the generic names only.
    EXPECT_EQ((List{"LaunchImage"}), Names(0, portrait, 100, 100, 1, 1.0));
    // Pad: one composed name, then the generic one.
    EXPECT_EQ((List{"LaunchImage-700-Landscape@2x~ipad", "LaunchImage"}), Names(1, landscape, 1024, 768, 3, 2.0));
}

TEST(LaunchImageNames, OrientationSuffixPrefersWhatIsAllowed)
{
    LaunchOrientationFlags none;
    LaunchOrientationFlags portrait;
    portrait.portraitUpsideDown = true;
    LaunchOrientationFlags landscape;
    landscape.landscapeRight = true;
    EXPECT_STREQ("-Portrait", LaunchOrientationSuffix(portrait, 2));
    EXPECT_STREQ("-Portrait", LaunchOrientationSuffix(portrait, 3));
    EXPECT_STREQ("-Landscape", LaunchOrientationSuffix(landscape, 4));
    EXPECT_STREQ("-Landscape", LaunchOrientationSuffix(landscape, 1));
    EXPECT_STREQ("-Landscape", LaunchOrientationSuffix(none, 1));
}

TEST(LaunchScreen, IndicatorShowsOnlyForAStyle)
{
    ShellShowActivityIndicator(-1);
    EXPECT_FALSE(ShellActivityIndicatorShown());
    ShellShowActivityIndicator(0);
    EXPECT_TRUE(ShellActivityIndicatorShown());
    ShellHideActivityIndicator();
    EXPECT_FALSE(ShellActivityIndicatorShown());
}
} // namespace
