#include "Classes/UI/OrientationSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/UIKit/UIKitScreen.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

TEST(OrientationSupport, OrientationAfterTransformFollowsTheRotationTable)
{
    const struct
    {
        double degrees;
        int32_t from;
        int32_t expected;
    } cases[] = {
        {0, 3, 3},    {180, 1, 2},  {180, 2, 1},  {180, 3, 4},  {-180, 4, 3}, {90, 1, 3},  {90, 2, 4},
        {90, 3, 2},   {90, 4, 1},   {-90, 1, 4},  {-90, 2, 3},  {-90, 3, 1},  {-90, 4, 2}, {89.6, 1, 3},
    };
    for (const auto& c : cases)
    {
        AffineTransform t = AffineTransform::Rotation(c.degrees * kPi / 180.0);
        EXPECT_EQ(c.expected, OrientationAfterTransform(c.from, t)) << c.degrees << " from " << c.from;
    }
}

TEST(OrientationSupport, OrientationOutsideTheTableIsReturnedUnchanged)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, OrientationAfterTransform(0, AffineTransform::Rotation(kPi / 2)));
    EXPECT_EQ(6, OrientationAfterTransform(6, AffineTransform::Rotation(kPi)));
    EXPECT_EQ("rotation unhandled: 90\nrotation unhandled: 180\n", testing::internal::GetCapturedStdout());
}

TEST(OrientationSupport, NormalizeAndRotationsBetweenOrientations)
{
    EXPECT_EQ(4, NormalizeOrientation(4));
    EXPECT_EQ(1, NormalizeOrientation(5));
    EXPECT_EQ(0, NormalizeOrientation(0));
    EXPECT_NEAR(1.0, RotationBetweenOrientations(1, 3).b, 1e-12);
    EXPECT_NEAR(-1.0, RotationBetweenOrientations(3, 1).b, 1e-12);
}

TEST(OrientationSupport, ViewControllerOrientationReadsWhereTheTurnedOriginLies)
{
    EXPECT_EQ(1, OrientationFromFixedOrigin(UIKitPoint{0, 0}));
    EXPECT_EQ(1, OrientationFromFixedOrigin(UIKitPoint{1e-8, -1e-8}));
    EXPECT_EQ(4, OrientationFromFixedOrigin(UIKitPoint{0, 812}));
    EXPECT_EQ(3, OrientationFromFixedOrigin(UIKitPoint{375, 0}));
    EXPECT_EQ(2, OrientationFromFixedOrigin(UIKitPoint{375, 812}));

    UIKitScreen& screen = UIKitScreen::Main();
    screen.Configure(375, 812, 3);
    UIKitWindow window(screen.GetBounds());
    UIKitViewNode view;
    UIKitViewController controller;
    controller.SetView(&view);
    EXPECT_EQ(1, ViewControllerOrientation(&controller)) << "not in a window";
    window.SetRootViewController(&controller);
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        screen.SetInterfaceOrientation(orientation);
        EXPECT_EQ(orientation, ViewControllerOrientation(&controller));
    }
    screen.SetInterfaceOrientation(1);
    window.SetRootViewController(nullptr);
}

TEST(OrientationSupport, ApplyOrientationToViewTurnsTheViewAndSwapsItsBounds)
{
    UIKitScreen::Main().Configure(375, 812, 3);
    UIKitScreen::Main().SetInterfaceOrientation(1);
    UIKitWindow window(UIKitScreen::Main().GetBounds());
    UIKitViewNode view(UIKitRect{UIKitPoint{}, UIKitSize{375, 812}});
    UIKitViewController controller;
    controller.SetView(&view);
    window.SetRootViewController(&controller);

    ApplyOrientationToView(&controller, &view, 3);
    EXPECT_NEAR(812, view.GetBounds().size.width, 1e-9);
    EXPECT_NEAR(375, view.GetBounds().size.height, 1e-9);
    EXPECT_NEAR(1.0, view.GetTransform().b, 1e-12);

    // Back to portrait: the transform becomes the identity again and the bounds swap back.
    ApplyOrientationToView(&controller, &view, 1);
    EXPECT_NEAR(375, view.GetBounds().size.width, 1e-9);
    EXPECT_NEAR(812, view.GetBounds().size.height, 1e-9);
    EXPECT_NEAR(1.0, view.GetTransform().a, 1e-12);
    window.SetRootViewController(nullptr);
}
} // namespace
