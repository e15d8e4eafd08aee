// The launch screen shown between launch and the game's first frame, matching the system's own
// launch image: the bundle's launch storyboard when there is one, else the launch nib or the
// best-matching launch image for the device, screen size, scale and orientation; and an optional
// loading indicator on top.
#pragma once

#include <cstdint>

#include "Classes/UI/DavorViewController.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct LaunchOrientationFlags
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeLeft = false;
    bool landscapeRight = false;
};

// Process-wide launch state.
struct LaunchState
{
    bool rotatesWithDevice = false;
    bool usesNib = false;
    int32_t fixedOrientation = 1;
};
LaunchState& GetLaunchState();

// "-Portrait" or "-Landscape" for the orientation and the allowed orientations.
const char* LaunchOrientationSuffix(const LaunchOrientationFlags& flags, int32_t orientation);
// Candidate launch-image names, best first. Idiom 0 phone, 1 pad.
void LaunchImageNames(int32_t idiom, const LaunchOrientationFlags& flags, const UIKitSize& screenSize, int32_t orientation,
                      double scale, dynamic_array<core::string>& out);

// Resources of the bundle the launch screen looks for: "<bundle>/<name>.<type>".
bool ShellBundleHasResource(const char* name, const char* type);

class SplashScreen : public UIKitViewNode
{
public:
    static SplashScreen* Instance();
    static SplashScreen* Create(const UIKitRect& frame, double scale);
    static void Release();

    void UpdateOrientation(int32_t orientation, const LaunchOrientationFlags& flags);
    void LayoutSubviews() override;
    void FreeSubviews();
    // The launch image shown (bundle-relative name) or the nib; empty when neither.
    const core::string& GetImageName() const { return m_ImageName; }
    bool HasNibView() const { return m_XibView != nullptr; }

private:
    using UIKitViewNode::UIKitViewNode;
    UIKitViewNode* m_ImageView = nullptr;
    UIKitViewNode* m_XibView = nullptr;
    core::string m_ImageName;
};

class SplashScreenController : public DavorViewControllerBase
{
public:
    static SplashScreenController* Instance();
    static void Release();

    // Reads the launch flags, builds the splash view and makes this the window's root.
    void Create(UIKitWindow* window);
    uint32_t SupportedInterfaceOrientations() override;
    void ViewWillTransitionToSize(const UIKitSize& size, const AffineTransform* rotation) override;
    const LaunchOrientationFlags& GetSupportedOrientations() const { return m_SupportedOrientations; }

private:
    LaunchOrientationFlags m_SupportedOrientations;
};

// Idiom of the device: 0 phone (every profile here).
int32_t ShellUserInterfaceIdiom();

void ShellShowLaunchScreen(UIKitWindow* window);
void ShellHideLaunchScreen();
// A style of 0 or more shows the indicator centred on the splash view; -1 shows none.
void ShellShowActivityIndicator(int32_t style);
void ShellHideActivityIndicator();
bool ShellActivityIndicatorShown();
