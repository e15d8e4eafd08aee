#include "Classes/UI/DavorViewController.h"

#include "Classes/DavorAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "PlatformDependent/iPhonePlayer/AppFacts.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/ShellSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"

bool ShellStatusBarHidden()
{
    static const bool s_Hidden = [] {
        core::string value = GetInfoDictionaryValue("UIStatusBarHidden");
        return value.empty() || value == "true";
    }();
    return s_Hidden;
}

int32_t ShellStatusBarStyle()
{
    static const int32_t s_Style = GetInfoDictionaryValue("UIStatusBarStyle") == "UIStatusBarStyleLightContent" ? 1 : 0;
    return s_Style;
}

bool DavorViewControllerBase::PrefersStatusBarHidden() const
{
    return ShellStatusBarHidden();
}

int32_t DavorViewControllerBase::PreferredStatusBarStyle() const
{
    return ShellStatusBarStyle();
}

bool DavorViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    return GetHideHomeIndicator();
}

void DavorViewControllerBase::ViewWillLayoutSubviews()
{
    ShellPostViewNotification("kDavorViewWillLayoutSubviews");
}

void DavorViewControllerBase::ViewDidLayoutSubviews()
{
    ShellPostViewNotification("kDavorViewDidLayoutSubviews");
}

void DavorViewControllerBase::ViewWillAppear(bool)
{
    ShellPostViewNotification("kDavorViewWillAppear");
}

void DavorViewControllerBase::ViewDidAppear(bool)
{
    ShellPostViewNotification("kDavorViewDidAppear");
}

void DavorViewControllerBase::ViewWillDisappear(bool)
{
    ShellPostViewNotification("kDavorViewWillDisappear");
}

void DavorViewControllerBase::ViewDidDisappear(bool)
{
    ShellPostViewNotification("kDavorViewDidDisappear");
}

void DavorViewControllerBase::ViewWillTransitionToSize(const UIKitSize&, const AffineTransform* rotation)
{
    int32_t from = NormalizeOrientation(ViewControllerOrientation(this));
    int32_t to = OrientationAfterTransform(from, rotation != nullptr ? *rotation : AffineTransform::Identity());
    if ((SupportedInterfaceOrientations() & (1u << NormalizeOrientation(to))) == 0)
        return;
    DavorAppController* app = ShellAppController;
    KeyboardDelegate::StartReorientation();
    if (app != nullptr)
        app->InterfaceWillChangeOrientationTo(to);
    // The transition completes at once here: there is no animation to wait for.
    if (GetView() != nullptr)
        GetView()->SetNeedsLayout();
    if (app != nullptr)
        app->InterfaceDidChangeOrientationFrom(from);
    KeyboardDelegate::FinishReorientation();
}

uint32_t DavorDefaultViewController::SupportedInterfaceOrientations()
{
    AssertMsg(EngineAutorotationRequested(), "DavorDefaultViewController should be used only if davor is set to autorotate");
    uint32_t mask = 0;
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
    {
        if (EngineIsOrientationAllowed(orientation))
            mask |= 1u << orientation;
    }
    return mask;
}

void DavorOrientationLockedViewController::ViewWillAppear(bool animated)
{
    if (ShellAppController != nullptr)
        ShellAppController->UpdateAppOrientation(m_Orientation);
    DavorViewControllerBase::ViewWillAppear(animated);
}
