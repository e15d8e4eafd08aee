#include "Classes/Davor/TouchRecognizerDelivery.h"

#include <gtest/gtest.h>

#include "Classes/Davor/AVKitVideoPlayback.h"
#include "Platform/AVKit/GestureRecognizer.h"
#include "Platform/AVKit/ViewControllerPresentation.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"

namespace
{
int s_Recognised = 0;
void Recognised(void*, UIGestureRecognizer*)
{
    ++s_Recognised;
}

TEST(TouchRecognizerDelivery, TouchesReachTheRecognizersOfThePresentedView)
{
    s_Recognised = 0;
    UIKitViewNode rootView(UIKitRect{{0, 0}, {320, 480}});
    UIKitViewController root;
    root.SetView(&rootView);
    UIKitViewNode movieView(UIKitRect{{0, 0}, {320, 480}});
    UIKitViewController movie;
    movie.SetView(&movieView);
    UICancelGestureRecognizer onRoot(nullptr, &Recognised);
    UICancelGestureRecognizer onMovie(nullptr, &Recognised);
    UIGestureRecognizer::AddToView(&rootView, &onRoot);
    UIGestureRecognizer::AddToView(&movieView, &onMovie);

    // Nothing presented: the root's view is on top.
    DeliverTouchToRecognizers(&root, true);
    EXPECT_EQ(1, s_Recognised);
    EXPECT_EQ(UIGestureRecognizerStateEnded, onRoot.GetState());

    ASSERT_TRUE(PresentViewController(&root, &movie, false));
    DeliverTouchToRecognizers(&root, true);
    EXPECT_EQ(2, s_Recognised);
    EXPECT_EQ(UIGestureRecognizerStateEnded, onMovie.GetState());

    DeliverTouchToRecognizers(nullptr, true); // no root: nothing
    EXPECT_EQ(2, s_Recognised);

    UIGestureRecognizer::RemoveFromView(&onRoot);
    UIGestureRecognizer::RemoveFromView(&onMovie);
    ResetViewControllerPresentations();
}
} // namespace
