#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
TEST(ScreenManagerIPhone, RequestedResolutionFollowsOrientation)
{
    ScreenManagerIPhone screen;
    screen.EngineUpdateScreenSize(1125, 2436, kPortrait);
    screen.SetResolution(1280, 720, true, 0);
    int32_t width, height;
    screen.GetRequestedResolution(width, height);
    EXPECT_EQ(720, width);
    EXPECT_EQ(1280, height);

    EXPECT_EQ(kLandscapeLeft, screen.EngineUpdateScreenSize(2436, 1125, kLandscapeLeft));
    screen.GetRequestedResolution(width, height);
    EXPECT_EQ(1280, width);
    EXPECT_EQ(720, height);
    EXPECT_EQ(1280, screen.GetWidth());
    EXPECT_EQ(720, screen.GetHeight());
    EXPECT_EQ(1280, GetScreenManager().GetWidth());
}

TEST(ScreenManagerIPhone, ReportedOrientationIsCorrectedToTheShape)
{
    const struct
    {
        int32_t width, height, orientation, expected;
    } cases[] = {{2436, 1125, 1, 3}, {2436, 1125, 2, 4}, {1125, 2436, 3, 2}, {1125, 2436, 4, 1},
                 {1125, 2436, 1, 1}, {2436, 1125, 4, 4}, {100, 200, 0, 0}};
    for (const auto& c : cases)
    {
        ScreenManagerIPhone screen;
        EXPECT_EQ(c.expected, screen.EngineUpdateScreenSize(c.width, c.height, c.orientation)) << c.orientation;
        EXPECT_EQ(c.expected, screen.GetScreenOrientation());
    }
}

TEST(ScreenManagerIPhone, OrientationRequests)
{
    ScreenManagerIPhone screen;
    screen.EngineUpdateScreenSize(1125, 2436, kPortrait);
    screen.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(screen.IsOrientationChangeRequested());
    EXPECT_TRUE(screen.IsAutorotationRequested());
    EXPECT_EQ(kAutoRotation, screen.EngineRequestedOrientation());

    screen.EngineClearOrientationRequest();
    EXPECT_FALSE(screen.IsOrientationChangeRequested());
    EXPECT_EQ(kPortrait, screen.EngineRequestedOrientation());

    screen.RequestOrientation(kLandscapeRight);
    EXPECT_TRUE(screen.IsOrientationChangeRequested());
    EXPECT_FALSE(screen.IsAutorotationRequested());
    EXPECT_EQ(kLandscapeRight, screen.EngineRequestedOrientation());

    // Upside down becomes portrait on devices that cannot show it.
    screen.EngineClearOrientationRequest();
    screen.RequestOrientation(kPortraitUpsideDown);
    EXPECT_EQ(ShellSupportsUpsideDown() ? kPortraitUpsideDown : kPortrait, screen.GetRequestedOrientation());

    // Numbers the device cannot show change nothing.
    screen.EngineClearOrientationRequest();
    screen.RequestOrientation(0);
    screen.RequestOrientation(9);
    screen.RequestOrientation(-3);
    EXPECT_FALSE(screen.IsOrientationChangeRequested());
}

TEST(ScreenManagerIPhone, SafeAreaScalesToRenderingPixels)
{
    ScreenManagerIPhone screen;
    screen.EngineUpdateScreenSize(1000, 2000, kPortrait);
    screen.SetResolution(500, 1000, true, 0);
    screen.EngineUpdateScreenSize(1000, 2000, kPortrait);
    screen.EngineSetSafeArea({0.0f, 101.0f, 1000.0f, 1799.0f});
    ScreenRect area = screen.GetSafeArea();
    EXPECT_EQ(0.0f, area.x);
    EXPECT_EQ(51.0f, area.y); // 50.5 rounds away from zero
    EXPECT_EQ(500.0f, area.width);
    EXPECT_EQ(900.0f, area.height);
}

TEST(ScreenManagerIPhone, SleepTimeoutDrivesTheIdleTimer)
{
    ScreenManagerIPhone screen;
    screen.SetScreenTimeout(-1);
    EXPECT_FALSE(IsScreenSleepEnabled());
    EXPECT_EQ(-1, screen.GetScreenTimeout());
    screen.SetScreenTimeout(0);
    EXPECT_TRUE(IsScreenSleepEnabled());
    EXPECT_EQ(15, screen.GetScreenTimeout());
}

TEST(ScreenManagerIPhone, RenderingSizePrefersTheRequest)
{
    ScreenManagerIPhone screen;
    screen.EngineUpdateScreenSize(1125, 2436, kPortrait);
    int32_t width, height;
    screen.EngineRenderingSize(width, height);
    EXPECT_EQ(1125, width);
    EXPECT_EQ(2436, height);
    screen.SetResolution(600, 1200, true, 0);
    screen.EngineRenderingSize(width, height);
    EXPECT_EQ(600, width);
    EXPECT_EQ(1200, height);
    // The main screen's maximum frame rate (60 on the stand-in screens).
    EXPECT_EQ(60, screen.GetResolution().refreshRate);
    screen.SetAllowOrientation(kLandscapeLeft, false);
    EXPECT_TRUE(screen.AutorotationSettingsChanged());
    EXPECT_FALSE(screen.GetAllowOrientation(kLandscapeLeft));
}
}

#include "PlatformDependent/iPhonePlayer/ShellSettings.h"

namespace
{
TEST(ScreenManagerIPhone, HomeIndicatorOverrideWinsOverTheSetting)
{
    ClearHideHomeIndicatorOverride();
    EXPECT_FALSE(GetHideHomeIndicator()); // no player settings loaded
    SetHideHomeIndicatorOverride(true);
    EXPECT_TRUE(GetHideHomeIndicator());
    SetHideHomeIndicatorOverride(false);
    EXPECT_FALSE(GetHideHomeIndicator());
    ClearHideHomeIndicatorOverride();
    EXPECT_EQ(0, GetAccelerometerFrequency());
    EXPECT_FALSE(GetUseCustomAppBackgroundBehavior());
}
}
