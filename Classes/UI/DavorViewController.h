// The game view's controllers: a base that reports the status-bar and home-indicator settings,
// posts the view notifications and follows interface rotations, the auto-rotating controller and
// the four controllers that each hold one interface orientation.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitViewHierarchy.h"

class DavorViewControllerBase : public UIKitViewController
{
public:
    bool ShouldAutorotate() override { return true; }
    bool PrefersStatusBarHidden() const;
    int32_t PreferredStatusBarStyle() const;
    uint32_t PreferredScreenEdgesDeferringSystemGestures() const { return 15; }
    bool PrefersHomeIndicatorAutoHidden() const;

    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillTransitionToSize(const UIKitSize& size, const AffineTransform* rotation) override;
};

class DavorDefaultViewController : public DavorViewControllerBase
{
public:
    uint32_t SupportedInterfaceOrientations() override;
};

// One interface orientation each: the mask it supports and the orientation it reports on appearing.
class DavorOrientationLockedViewController : public DavorViewControllerBase
{
public:
    explicit DavorOrientationLockedViewController(int32_t orientation) : m_Orientation(orientation) {}
    int32_t GetOrientation() const { return m_Orientation; }
    uint32_t SupportedInterfaceOrientations() override { return 1u << m_Orientation; }
    void ViewWillAppear(bool animated) override;

private:
    int32_t m_Orientation;
};

class DavorPortraitOnlyViewController : public DavorOrientationLockedViewController
{
public:
    DavorPortraitOnlyViewController() : DavorOrientationLockedViewController(1) {}
};
class DavorPortraitUpsideDownOnlyViewController : public DavorOrientationLockedViewController
{
public:
    DavorPortraitUpsideDownOnlyViewController() : DavorOrientationLockedViewController(2) {}
};
class DavorLandscapeRightOnlyViewController : public DavorOrientationLockedViewController
{
public:
    DavorLandscapeRightOnlyViewController() : DavorOrientationLockedViewController(3) {}
};
class DavorLandscapeLeftOnlyViewController : public DavorOrientationLockedViewController
{
public:
    DavorLandscapeLeftOnlyViewController() : DavorOrientationLockedViewController(4) {}
};

// Info.plist status-bar settings, read once: hidden ("UIStatusBarHidden", YES when absent) and
// style (1 for "UIStatusBarStyleLightContent", else 0).
bool ShellStatusBarHidden();
int32_t ShellStatusBarStyle();
