// Controllers presented over other controllers, as far as a full-screen movie needs it: one
// presented controller per presenter, found through the chain from the window's root; presenting
// and dismissing happen at once (there is no animation), with the appearance calls in their order.
#pragma once

class UIKitViewController;

class UIViewControllerTransitioningDelegate
{
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    // Asked when a presented controller is about to be dismissed; null means the system's own
    // animation (there is no other).
    virtual void* AnimationControllerForDismissedController(UIKitViewController* dismissed) = 0;
};

// False when the presenter already presents a controller or the controller is already presented.
bool PresentViewController(UIKitViewController* presenting, UIKitViewController* presented, bool animated);
// Dismisses the controller and everything it presents; false when it is not presented.
bool DismissViewController(UIKitViewController* presented, bool animated);
UIKitViewController* GetPresentedViewController(const UIKitViewController* presenting);
UIKitViewController* GetPresentingViewController(const UIKitViewController* presented);
// True only while the presentation (dismissal) of that controller is running.
bool IsBeingPresented(const UIKitViewController* controller);
bool IsBeingDismissed(const UIKitViewController* controller);
// The transitioning delegate asked at dismissal (null: none).
void SetTransitioningDelegate(UIKitViewController* controller, UIViewControllerTransitioningDelegate* delegate);
// The last controller of the chain presented from the root (the root itself when none; null for no root).
UIKitViewController* TopMostViewController(UIKitViewController* root);
// Forgets every presentation (the records only; controllers are not told).
void ResetViewControllerPresentations();
