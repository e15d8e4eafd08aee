#include "Classes/UI/SplashScreen.h"

#include <cstdio>
#include <sys/stat.h>

#include "Classes/DavorAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIKitScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Utilities/Format.h"

namespace
{
LaunchState s_LaunchState;
SplashScreen* s_Splash = nullptr;
SplashScreenController* s_SplashController = nullptr;
UIKitViewController* s_StoryboardController = nullptr;

// The loading indicator: a view centred in its parent.
struct ActivityIndicator : UIKitViewNode
{
    int32_t style = 0;
    bool animating = false;
    UIKitViewNode* parent = nullptr;
    bool OnUpdateViewLayout() override { return true; }
    void Layout()
    {
        if (parent != nullptr)
            SetCenter(UIKitPoint{parent->GetBounds().size.width * 0.5, parent->GetBounds().size.height * 0.5});
    }
};
ActivityIndicator* s_Indicator = nullptr;

bool SizeIs(const UIKitSize& size, double points)
{
    return size.width == points || size.height == points;
}

void ReadSupportedOrientations(LaunchOrientationFlags& flags)
{
    PropertyListValue root;
    core::string path = FormatString("%s/Info.plist", ShellBundlePath() != nullptr ? ShellBundlePath() : ".");
    if (!ReadPropertyListFile(path.c_str(), root))
        return;
    const PropertyListValue* list = root.Find("UISupportedInterfaceOrientations");
    if (list == nullptr || list->type != PropertyListValue::kArray)
        return;
    for (const PropertyListValue& item : list->items)
    {
        // The interface orientation is named after the opposite device orientation.
        if (item.text == "UIInterfaceOrientationPortrait")
            flags.portrait = true;
        else if (item.text == "UIInterfaceOrientationPortraitUpsideDown")
            flags.portraitUpsideDown = true;
        else if (item.text == "UIInterfaceOrientationLandscapeRight")
            flags.landscapeLeft = true;
        else if (item.text == "UIInterfaceOrientationLandscapeLeft")
            flags.landscapeRight = true;
    }
}
} // namespace

LaunchState& GetLaunchState()
{
    return s_LaunchState;
}

int32_t ShellUserInterfaceIdiom()
{
    return 0;
}

bool ShellBundleHasResource(const char* name, const char* type)
{
    const char* bundle = ShellBundlePath();
    if (bundle == nullptr || name == nullptr || type == nullptr)
        return false;
    core::string path = FormatString("%s/%s.%s", bundle, name, type);
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

const char* LaunchOrientationSuffix(const LaunchOrientationFlags& flags, int32_t orientation)
{
    bool portraitAllowed = flags.portrait || flags.portraitUpsideDown;
    bool landscapeAllowed = flags.landscapeLeft || flags.landscapeRight;
    if ((orientation == 1 || orientation == 2) && portraitAllowed)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscapeAllowed)
        return "-Landscape";
    return portraitAllowed ? "-Portrait" : "-Landscape";
}

void LaunchImageNames(int32_t idiom, const LaunchOrientationFlags& flags, const UIKitSize& screenSize, int32_t orientation,
                      double scale, dynamic_array<core::string>& out)
{
    const char* suffix = LaunchOrientationSuffix(flags, orientation);
    if (idiom == 1)
    {
        out.push_back(FormatString("LaunchImage%s%s%s~ipad", "-700", suffix, scale > 1.0 ? "@2x" : ""));
        out.push_back(core::string("LaunchImage"));
        return;
    }
    if (SizeIs(screenSize, 568))
    {
        out.push_back(core::string("LaunchImage-700-568h@2x"));
        out.push_back(core::string("LaunchImage~568h"));
    }
    else if (SizeIs(screenSize, 667))
    {
        if (scale < 2.0)
            out.push_back(core::string("LaunchImage-800-667h"));
        out.push_back(core::string("LaunchImage-800-667h@2x"));
        out.push_back(core::string("LaunchImage~667h"));
    }
    else if (SizeIs(screenSize, 736))
    {
        if (scale < 3.0)
            out.push_back(FormatString("LaunchImage-800%s-736h", suffix));
        out.push_back(FormatString("LaunchImage-800%s-736h@3x", suffix));
        out.push_back(core::string("LaunchImage~736h"));
    }
    else if (SizeIs(screenSize, 812))
    {
        if (scale < 3.0)
            out.push_back(FormatString("LaunchImage-1100%s-2436h", suffix));
        out.push_back(FormatString("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (scale > 1.0)
        out.push_back(core::string("LaunchImage@2x"));
    out.push_back(core::string("LaunchImage"));
}

// ---- SplashScreen ----

SplashScreen* SplashScreen::Instance()
{
    return s_Splash;
}

SplashScreen* SplashScreen::Create(const UIKitRect& frame, double scale)
{
    Release();
    s_Splash = new SplashScreen(frame);
    s_Splash->SetContentScaleFactor(scale);
    return s_Splash;
}

void SplashScreen::Release()
{
    delete s_Splash;
    s_Splash = nullptr;
}

void SplashScreen::UpdateOrientation(int32_t orientation, const LaunchOrientationFlags& flags)
{
    UIKitScreen& screen = UIKitScreen::Main();
    UIKitSize size = screen.GetBounds().size;
    EngineUpdateScreenSize(static_cast<int32_t>(size.width * screen.GetScale()), static_cast<int32_t>(size.height * screen.GetScale()), orientation);
    if (ShellBundleHasResource("LaunchScreen", "storyboardc"))
        return;

    int32_t idiom = ShellUserInterfaceIdiom();
    const char* nib = idiom == 1 ? "LaunchScreen-iPad" : idiom == 0 ? "LaunchScreen-iPhone" : nullptr;
    if (nib != nullptr && ShellBundleHasResource(nib, "nib") && s_LaunchState.usesNib)
    {
        if (m_XibView == nullptr)
        {
            m_XibView = new UIKitViewNode(m_Bounds);
            AddSubview(m_XibView);
            m_ImageName = nib;
        }
        return;
    }

    dynamic_array<core::string> names(kMemTempAlloc);
    LaunchImageNames(idiom, flags, size, orientation, screen.GetScale(), names);
    core::string found;
    for (const core::string& name : names)
    {
        if (ShellBundleHasResource(name.c_str(), "png"))
        {
            found = name;
            break;
        }
    }
    if (found.empty())
        return;
    m_ImageName = found;
    if (m_ImageView == nullptr)
    {
        m_ImageView = new UIKitViewNode(m_Bounds);
        AddSubview(m_ImageView);
    }
}

void SplashScreen::LayoutSubviews()
{
    UIKitViewNode* content = m_XibView != nullptr ? m_XibView : m_ImageView;
    if (content != nullptr)
        content->SetFrame(m_Bounds);
    for (UIKitViewNode* child : m_Subviews)
        if (child->OnUpdateViewLayout() && s_Indicator == child)
            s_Indicator->Layout();
}

void SplashScreen::FreeSubviews()
{
    delete m_ImageView;
    delete m_XibView;
    m_ImageView = nullptr;
    m_XibView = nullptr;
}

// ---- SplashScreenController ----

SplashScreenController* SplashScreenController::Instance()
{
    if (s_SplashController == nullptr)
        s_SplashController = new SplashScreenController();
    return s_SplashController;
}

void SplashScreenController::Release()
{
    delete s_SplashController;
    s_SplashController = nullptr;
}

void SplashScreenController::Create(UIKitWindow* window)
{
    LaunchOrientationFlags& f = m_SupportedOrientations;
    f = LaunchOrientationFlags();
    ReadSupportedOrientations(f);
    int32_t idiom = ShellUserInterfaceIdiom();

    if (!ShellSupportsUpsideDown())
    {
        f.portraitUpsideDown = false;
        if (!f.portrait && !f.landscapeLeft && !f.landscapeRight)
        {
            f.portrait = true;
            puts("This device does not support UpsideDown orientation, so we switched to Portrait.");
        }
    }

    UIKitScreen& screen = UIKitScreen::Main();
    UIKitSize size = screen.GetBounds().size;
    s_LaunchState.rotatesWithDevice = SizeIs(size, 736) || idiom != 0 ? true : ShellIsIOS110OrLater();

    core::string storyboard = EngineLaunchStoryboardName();
    if ((idiom != 0 && storyboard == "LaunchScreen-iPad") || (idiom == 0 && storyboard == "LaunchScreen-iPhone"))
    {
        s_LaunchState.usesNib = true;
        s_LaunchState.fixedOrientation = f.portrait || f.portraitUpsideDown ? 1 : 3;
    }
    else
    {
        s_LaunchState.usesNib = false;
        s_LaunchState.fixedOrientation = 1;
    }

    SplashScreen* splash = SplashScreen::Create(screen.GetBounds(), screen.GetScale());
    if (s_LaunchState.rotatesWithDevice)
        splash->SetAutoresizingMask(18);
    else if (f.portrait || f.portraitUpsideDown)
        f.landscapeLeft = f.landscapeRight = false;

    if (!s_LaunchState.rotatesWithDevice && s_LaunchState.usesNib && f.landscapeRight)
    {
        if (f.landscapeLeft)
            f.landscapeRight = false;
        else
            s_LaunchState.fixedOrientation = 4;
    }

    SetView(splash);
    if (window != nullptr)
    {
        window->SetRootViewController(this);
        window->BringSubviewToFront(splash);
    }

    int32_t o = NormalizeOrientation(ViewControllerOrientation(this));
    splash->UpdateOrientation(o, f);
    int32_t shown = s_LaunchState.rotatesWithDevice ? o : s_LaunchState.fixedOrientation;
    if (idiom == 0 && s_LaunchState.rotatesWithDevice && !s_LaunchState.usesNib && (SizeIs(size, 568) || SizeIs(size, 667)))
        shown = 1;
    ApplyOrientationToView(this, splash, shown);
}

uint32_t SplashScreenController::SupportedInterfaceOrientations()
{
    const LaunchOrientationFlags& f = m_SupportedOrientations;
    return (f.portrait ? 2u : 0u) | (f.portraitUpsideDown ? 4u : 0u) | (f.landscapeLeft ? 8u : 0u) | (f.landscapeRight ? 16u : 0u);
}

void SplashScreenController::ViewWillTransitionToSize(const UIKitSize&, const AffineTransform* rotation)
{
    int32_t from = NormalizeOrientation(ViewControllerOrientation(this));
    int32_t to = OrientationAfterTransform(from, rotation != nullptr ? *rotation : AffineTransform::Identity());
    if (s_LaunchState.rotatesWithDevice && s_Splash != nullptr)
        s_Splash->UpdateOrientation(to, m_SupportedOrientations);
    if (!s_LaunchState.rotatesWithDevice)
        ApplyOrientationToView(this, s_Splash, s_LaunchState.fixedOrientation);
}

// ---- installing and removing ----

void ShellShowLaunchScreen(UIKitWindow* window)
{
    if (ShellBundleHasResource("LaunchScreen", "storyboardc"))
    {
        // The storyboard's own content is drawn by the system; here it is an empty root.
        delete s_StoryboardController;
        s_StoryboardController = new UIKitViewController();
        if (window != nullptr)
            window->SetRootViewController(s_StoryboardController);
    }
    else
    {
        SplashScreenController::Instance()->Create(window);
    }
    if (window != nullptr)
        window->MakeKeyAndVisible();
}

void ShellHideLaunchScreen()
{
    // The window must not keep a root controller that is about to go.
    if (ShellAppController != nullptr && ShellAppController->GetWindow() != nullptr)
    {
        UIKitWindow* window = ShellAppController->GetWindow();
        UIKitViewController* root = window->GetRootViewController();
        if (root != nullptr && (root == s_SplashController || root == s_StoryboardController))
            window->SetRootViewController(nullptr);
    }
    if (s_Splash != nullptr)
    {
        s_Splash->RemoveFromSuperview();
        s_Splash->FreeSubviews();
    }
    if (s_SplashController != nullptr)
        s_SplashController->SetView(nullptr);
    SplashScreen::Release();
    SplashScreenController::Release();
    delete s_StoryboardController;
    s_StoryboardController = nullptr;
}

void ShellShowActivityIndicator(int32_t style)
{
    if (style < 0 || s_Indicator != nullptr)
        return;
    s_Indicator = new ActivityIndicator();
    s_Indicator->style = style;
    s_Indicator->SetContentScaleFactor(UIKitScreen::Main().GetScale());
    s_Indicator->parent = SplashScreen::Instance();
    if (s_Indicator->parent != nullptr)
        s_Indicator->parent->AddSubview(s_Indicator);
    s_Indicator->animating = true;
    s_Indicator->Layout();
}

void ShellHideActivityIndicator()
{
    if (s_Indicator == nullptr)
        return;
    s_Indicator->animating = false;
    delete s_Indicator;
    s_Indicator = nullptr;
}

bool ShellActivityIndicatorShown()
{
    return s_Indicator != nullptr;
}
