#include "Classes/DavorAppController.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/DisplaySurface.h"
#include "Classes/Davor/GlesHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Classes/PlayerRun.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/DavorView.h"
#include "Classes/UI/DavorViewController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIKitScreen.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/AppFacts.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/GLESContext.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "PlatformDependent/iPhonePlayer/ShellSettings.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/UncaughtException.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"

DavorAppController* ShellAppController = nullptr;
bool ShellAppReady = false;
bool ShellResignedActive = false;
bool ShellPausedBeforeResign = false;
bool ShellStartScheduled = false;
int64_t ShellStatusBarOrientationBit = 0;
bool ShellIOSVersionFlags[12] = {};
bool ShellRenderingReady = false;
bool ShellSkipPresent = false;
bool ShellAcceptInputEachFrame = false;

namespace
{

const char* const kVersionThresholds[12] = {"8.1", "8.2", "8.3", "9.0", "9.1", "10.0", "10.1", "10.2", "10.3", "11.0", "11.1", "11.2"};

// Compares "a.b.c" texts number by number; missing parts count as 0.
int CompareVersions(const char* a, const char* b)
{
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        long x = *a != '\0' ? strtol(a, &endA, 10) : 0;
        long y = *b != '\0' ? strtol(b, &endB, 10) : 0;
        if (x != y)
            return x < y ? -1 : 1;
        a = *a != '\0' ? (*endA == '.' ? endA + 1 : endA) : a;
        b = *b != '\0' ? (*endB == '.' ? endB + 1 : endB) : b;
        if (endA != nullptr && *endA != '\0' && *endA != '.')
            break;
        if (endB != nullptr && *endB != '\0' && *endB != '.')
            break;
    }
    return 0;
}

const char* RenderingAPIName(int32_t api)
{
    switch (api)
    {
        case apiOpenGLES2: return "OpenGL ES 2";
        case apiOpenGLES3: return "OpenGL ES 3";
        case apiMetal: return "Metal";
        default: return "none";
    }
}

void QuitApplicationHook()
{
    ShellQuitApplication();
}

void DestroyDisplayLinkHook()
{
    ShellDestroyDisplayLink();
}

// The graphics device of this build is the GL ES master context; it reports back when ready.
bool InitializeGraphicsDevice()
{
    if (DavorSelectedRenderingAPI() != apiOpenGLES2 && DavorSelectedRenderingAPI() != apiOpenGLES3)
        return false;
    if (!GLESCreateMasterContext())
        return false;
    ShellNotifyGfxInited();
    return true;
}

void UpdateDisplayListHook(UIScreen* const* screens, uint32_t count)
{
    EngineUpdateDisplayList(reinterpret_cast<void* const*>(screens), count);
}

void InvalidateDisplaySizeHook(DisplayConnection* display)
{
    if (display != nullptr)
        EngineInvalidateDisplaySize(display->GetScreen());
}

void DisplayExtent(void* display, uint32_t& width, uint32_t& height)
{
    int32_t w = 0, h = 0;
    ShellDisplayRenderingExtent(static_cast<UIScreen*>(display), &w, &h);
    width = static_cast<uint32_t>(w > 0 ? w : 0);
    height = static_cast<uint32_t>(h > 0 ? h : 0);
}

float ContentScaleHook(UIScreen* screen)
{
    if (screen == nullptr)
        return -1.0f;
    return EngineContentScaleForScreen(screen->nativeScale, GetScreenManagerIPhone().GetDPI());
}

void FrameResolvedHook()
{
    RenderPluginDelegate* delegate = ShellAppController != nullptr ? ShellAppController->GetRenderDelegate() : nullptr;
    if (delegate != nullptr && delegate->Answers(RenderPluginDelegate::kFrameResolved))
        delegate->OnFrameResolved();
}
} // namespace

// ---- one-time set-up ----

void ShellFillVersionFlags(const char* systemVersion)
{
    for (int i = 0; i < 12; ++i)
        ShellIOSVersionFlags[i] = systemVersion != nullptr && CompareVersions(systemVersion, kVersionThresholds[i]) >= 0;
}

bool ShellIsIOS91OrLater()
{
    return ShellIOSVersionFlags[4];
}

bool ShellIsIOS110OrLater()
{
    return ShellIOSVersionFlags[9];
}

void ShellInitialize()
{
    ShellInstallUncaughtExceptionHandler();
    ShellFillVersionFlags(ShellSystemVersion());
}

void ShellInitInputFlags()
{
    EngineSetGyroscopeSwitch(true);
    GetTouchInput().SetPreciseStylusTouches(false);
}

int32_t EngineTargetFrameRate()
{
    int32_t rate = GetTargetFrameRate();
    return rate >= 1 ? rate : 30;
}


// ---- C entries ----

void ShellPostAppNotification(const char* name, const void* userInfo)
{
    NotificationCenter::Default().Post(name, ShellAppController, userInfo);
}

void ShellPostViewNotification(const char* name)
{
    NotificationCenter::Default().Post(name, ShellRootViewController(), nullptr);
}

UIKitViewController* ShellRootViewController()
{
    return ShellAppController != nullptr ? ShellAppController->GetRootViewController() : nullptr;
}

DavorView* ShellDavorView()
{
    return ShellAppController != nullptr ? ShellAppController->GetDavorView() : nullptr;
}

int32_t ShellContentOrientation()
{
    DavorView* view = ShellDavorView();
    return view != nullptr ? view->GetContentOrientation() : 0;
}

void ShellQuitApplication()
{
    ShellResignedActive = true;
    if (ShellAppController != nullptr && ShellAppController->GetQuitHandler())
    {
        ShellAppController->GetQuitHandler()();
        return;
    }
    fflush(stdout);
    exit(0);
}

void ShellDestroyDisplayLink()
{
    if (ShellAppController != nullptr)
        ShellAppController->DestroyDisplayLink();
}

void ShellRenderFrame()
{
    DisplayConnection* main = ShellAppController != nullptr ? ShellAppController->GetMainDisplay() : nullptr;
    DavorDisplaySurfaceBase* surface = main != nullptr && EngineHasGraphics() ? main->GetSurface() : nullptr;
    if (surface == nullptr)
    {
        EngineUpdateDeviceInput();
        EngineRunFrame();
        return;
    }
    GLContextScope scope(surface);
    SetEngineRenderTarget(surface->engineColorBuffer, surface->engineDepthBuffer);
    EngineUpdateDeviceInput();
    EngineRunFrame();
    // The end of the frame's rendering: the present the graphics device reports.
    if (!EngineIsCleanedUp())
        ShellNotifyPresent();
}

void ShellNotifyGfxInited()
{
    if (ShellAppController != nullptr)
        ShellAppController->CallbackGfxInited();
}

void ShellNotifyPresent()
{
    if (ShellAppController != nullptr)
        ShellAppController->CallbackPresent();
}

void ShellNotifyFramerateChange(int32_t framesPerSecond)
{
    if (ShellAppController != nullptr)
        ShellAppController->CallbackFramerateChange(framesPerSecond);
}

void ResetShellState()
{
    ShellAppController = nullptr;
    ShellAppReady = false;
    ShellResignedActive = false;
    ShellPausedBeforeResign = false;
    ShellStartScheduled = false;
    ShellStatusBarOrientationBit = 0;
    ShellRenderingReady = false;
    ShellSkipPresent = false;
    ShellAcceptInputEachFrame = false;
    ShellSetSelectedRenderingAPI(apiNone);
    ShellSetGLESContext(nullptr);
}

// ---- DavorAppController: creation ----

DavorAppController::DavorAppController()
{
    ShellAppController = this;
    SetEngineShellQuitHooks(EngineShellQuitHooks{&QuitApplicationHook, &DestroyDisplayLinkHook});
    SetGfxDeviceInitializer(&InitializeGraphicsDevice);
    SetDisplayRenderingExtentProvider(&DisplayExtent);
    DisplayHooks& hooks = GetDisplayHooks();
    hooks.updateDisplayList = &UpdateDisplayListHook;
    hooks.invalidateDisplaySize = &InvalidateDisplaySizeHook;
    hooks.frameResolved = &FrameResolvedHook;
    hooks.contentScaleForScreen = &ContentScaleHook;
}

DavorAppController::~DavorAppController()
{
    DestroyDisplayLink();
    for (UIKitViewController*& controller : m_ViewControllerForOrientation)
    {
        delete controller;
        controller = nullptr;
    }
    delete m_SnapshotView;
    delete m_DavorView;
    delete m_Window;
    delete m_DisplayWindow;
    if (ShellAppController == this)
        ShellAppController = nullptr;
}

void DavorAppController::SetDataFolder(const char* folder)
{
    m_DataFolder.assign(folder != nullptr ? folder : "");
}

// ---- launch ----

bool DavorAppController::WillFinishLaunching(UIApplication&, const UIApplicationLaunchOptions& options)
{
    ShellPostAppNotification("kDavorWillFinishLaunchingWithOptions", &options);
    return true;
}

bool DavorAppController::DidFinishLaunching(UIApplication&, const UIApplicationLaunchOptions&)
{
    puts("-> applicationDidFinishLaunching()");

    double stageStart = ShellStageClock();
    EngineInitNoGraphics(ShellBundlePath(), m_DataFolder.empty() ? nullptr : m_DataFolder.c_str());
    ShellReportStage("engine start without graphics", stageStart);

    stageStart = ShellStageClock();
    SelectRenderingAPI();
    DavorRenderingView::InitializeForAPI(GetRenderingAPI());
    if (GetRenderingAPI() == apiNone && m_HeadlessWithoutGraphics)
        EngineSetNoGraphics(true);
    ShellReportStage("rendering API chosen", stageStart, RenderingAPIName(GetRenderingAPI()));

    UIKitScreen& screen = UIKitScreen::Main();
    m_Window = new UIKitWindow(screen.GetBounds());
    m_DavorView = CreateDavorView();
    GetTouchInput().SetDavorView(m_DavorView->GetTouchArea());

    // The display code's records of the same window and view.
    UIScreen* mainScreen = UIScreen::MainScreen();
    m_DisplayWindow = new UIWindow(mainScreen->boundsWidth, mainScreen->boundsHeight);
    m_DisplayWindow->screen = mainScreen;
    m_DisplayWindow->nativeWindow = m_NativeWindow;
    m_DisplayWindow->rootView = m_DavorView->GetRenderView();
    if (m_DavorView->GetRenderView()->GetLayer() != nullptr && GetRenderingAPI() != apiMetal && GetRenderingAPI() != apiNone)
        static_cast<CAEAGLLayer*>(m_DavorView->GetRenderView()->GetLayer())->SetWindow(m_NativeWindow);
    DisplayManager::Initialize();
    m_MainDisplay = DisplayManager::Instance()->GetMainDisplay();
    m_MainDisplay->CreateWithWindow(m_DisplayWindow, m_DavorView->GetRenderView());

    CreateUI();
    PreStartDavor();
    if (KeyboardDelegate::Existing() == nullptr)
        KeyboardDelegate::Initialize();
    return true;
}

void DavorAppController::StartDavor()
{
    if (ShellAppReady)
    {
        AssertMsg(false, "[DavorAppController startDavor:] called after Davor has been initialized");
        return;
    }
    double stageStart = ShellStageClock();
    EngineInitGraphics();
    DisplayManager::Instance()->UpdateDisplayListCacheInDavor();
    ShellReportStage("graphics start", stageStart, EngineHasGraphics() ? nullptr : "no graphics device: running without graphics");
    stageStart = ShellStageClock();
    EngineLoadApplication();
    ShellReportStage("application loaded", stageStart);
    ShowGameUI();
    CreateDisplayLink();
    EngineSetPlayerFocus(true);
}

DavorView* DavorAppController::CreateDavorView()
{
    return DavorView::CreateFromMainScreen();
}

// ---- lifecycle ----

void DavorAppController::WillResignActive(UIApplication&)
{
    puts("-> applicationWillResignActive()");
    if (ShellAppReady)
    {
        EngineSetPlayerFocus(false);
        ShellPausedBeforeResign = EngineIsPaused();
        if (!ShellPausedBeforeResign && !GetUseCustomAppBackgroundBehavior())
        {
            EngineWillPause();
            Repaint();
            EnginePause(true);
            RunLoop::Main().PerformOnNextTurn([this] {
                if (ShellResignedActive && m_SnapshotView == nullptr && m_RootView != nullptr)
                {
                    m_SnapshotView = new UIKitViewNode(m_RootView->GetBounds());
                    m_RootView->AddSubview(m_SnapshotView);
                }
            });
        }
    }
    ShellResignedActive = true;
}

void DavorAppController::RemoveSnapshotView()
{
    RunLoop::Main().PerformOnNextTurn([this] {
        if (m_SnapshotView != nullptr)
        {
            delete m_SnapshotView;
            m_SnapshotView = nullptr;
        }
    });
}

void DavorAppController::DidBecomeActive(UIApplication&)
{
    puts("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    if (ShellAppReady)
    {
        if (EngineIsPaused() && !ShellPausedBeforeResign)
        {
            EngineWillResume();
            EnginePause(false);
        }
        EngineSetPlayerFocus(true);
    }
    else if (!ShellStartScheduled)
    {
        ShellStartScheduled = true;
        RunLoop::Main().PerformOnNextTurn([this] { StartDavor(); });
    }
    ShellResignedActive = false;
}

void DavorAppController::DidEnterBackground(UIApplication&)
{
    puts("-> applicationDidEnterBackground()");
}

void DavorAppController::WillEnterForeground(UIApplication&)
{
    puts("-> applicationWillEnterForeground()");
    if (ShellAppReady && m_DavorView != nullptr)
        m_DavorView->RecreateRenderingSurfaceIfNeeded();
}

void DavorAppController::WillTerminate(UIApplication&)
{
    puts("-> applicationWillTerminate()");
    EngineCleanup();
    StopMotionSensors();
    DisplayManager::Destroy();
    m_MainDisplay = nullptr;
}

void DavorAppController::DidReceiveMemoryWarning(UIApplication&)
{
    puts("WARNING -> applicationDidReceiveMemoryWarning()");
    EngineLowMemory();
}

// ---- outside events ----

bool DavorAppController::OpenURL(UIApplication&, const char* url, const UIApplicationOpenURLOptions& options)
{
    struct OpenURLInfo
    {
        const char* url;
        const char* sourceApplication;
        const void* annotation;
    } info{url, options.sourceApplication, options.annotation};
    ShellPostAppNotification("kDavorOnOpenURL", &info);
    return true;
}

uint32_t DavorAppController::SupportedInterfaceOrientationsForWindow(UIApplication&, UIKitWindow* window)
{
    if (window == nullptr || window->GetRootViewController() == nullptr)
        return 30;
    return window->GetRootViewController()->SupportedInterfaceOrientations() | static_cast<uint32_t>(ShellStatusBarOrientationBit);
}

void DavorAppController::WillChangeStatusBarOrientation(UIApplication&, int32_t orientation, double)
{
    ShellStatusBarOrientationBit = int64_t(1) << orientation;
}

// ---- accessors ----

bool DavorAppController::IsPaused() const
{
    return EngineIsPaused();
}

void DavorAppController::SetPaused(bool paused)
{
    EnginePause(paused);
}

// ---- rendering API and frame loop ----

void DavorAppController::SelectRenderingAPI()
{
    if (DavorSelectedRenderingAPI() != apiNone)
    {
        AssertMsg(false, "[DavorAppController selectRenderingApi] called twice");
        return;
    }
    int32_t candidates[3];
    int32_t count = EngineGetRenderingAPIs(3, candidates);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t api = candidates[i];
        if (api == apiOpenGLES2 || api == apiOpenGLES3)
        {
            EAGLContext* context = EAGLContext::Create(api);
            ShellSetGLESContext(context);
            if (context != nullptr)
            {
                ShellSetSelectedRenderingAPI(api);
                return;
            }
        }
        // Metal has no device here: the candidate fails like a missing framework.
    }
}

int32_t DavorAppController::GetRenderingAPI() const
{
    return DavorSelectedRenderingAPI();
}

void DavorAppController::DisplayLinkTick(void* target, DisplayLink&)
{
    static_cast<DavorAppController*>(target)->RepaintDisplayLink();
}

void DavorAppController::CreateDisplayLink()
{
    if (m_DisplayLink != nullptr)
        return;
    m_DisplayLink = new DisplayLink(this, &DisplayLinkTick);
    CallbackFramerateChange(-1);
    m_DisplayLink->AddToRunLoop(RunLoop::Main());
}

void DavorAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    // The link may be inside its own tick: it is invalidated now and freed on the next turn.
    DisplayLink* link = m_DisplayLink;
    m_DisplayLink = nullptr;
    link->Invalidate();
    RunLoop::Main().PerformOnNextTurn([link] { delete link; });
}

void DavorAppController::CallbackFramerateChange(int32_t target)
{
    int32_t maximum = UIKitScreen::Main().GetMaximumFramesPerSecond();
    if (target <= 0)
        target = EngineTargetFrameRate();
    ShellAcceptInputEachFrame = target >= maximum && ShellProcessorCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetPreferredFramesPerSecond(target < maximum ? target : maximum);
}

void DavorAppController::RepaintDisplayLink()
{
    DisplayLink* link = m_DisplayLink;
    if (link != nullptr)
        link->SetPaused(true);
    if (!ShellResignedActive)
    {
        if (m_BetweenFramesInput)
            m_BetweenFramesInput();
        Repaint();
        ProcessTouchEvents();
    }
    // The frame may have destroyed the link (a quit without process exit).
    if (link != nullptr && link == m_DisplayLink)
        link->SetPaused(false);
}

void DavorAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_DavorView != nullptr)
    {
        m_DavorView->RecreateRenderingSurfaceIfNeeded();
        m_DavorView->ProcessKeyboard();
    }
    EngineApplyPendingScreenChanges();
    if (!EngineIsPaused() && !EngineIsCleanedUp())
    {
        ShellRenderFrame();
        ++m_FramesRun;
        if (m_FrameObserver)
            m_FrameObserver();
    }
}

void DavorAppController::ProcessTouchEvents()
{
    if (ShellAcceptInputEachFrame && !UIApplication::Shared().IsIgnoringInteractionEvents())
        RunLoop::Main().AcceptInput();
}

void DavorAppController::CallbackGfxInited()
{
    InitRenderingGLES();
    ShellRenderingReady = true;
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate != nullptr && m_RenderDelegate->Answers(RenderPluginDelegate::kMainDisplayInited))
        m_RenderDelegate->MainDisplayInited(m_MainDisplay != nullptr ? m_MainDisplay->GetSurface() : nullptr);
    if (m_DavorView != nullptr)
        m_DavorView->RecreateRenderingSurface();
    if (m_MainDisplay != nullptr && m_MainDisplay->GetSurface() != nullptr)
        m_MainDisplay->GetSurface()->screenshotAllowed = 1;
}

void DavorAppController::CallbackPresent()
{
    if (ShellSkipPresent || ShellResignedActive)
        return;
    if (DisplayManager* displays = DisplayManager::Instance())
        displays->Present();
}

// ---- views and orientation ----

UIKitViewController* DavorAppController::CreateDavorViewControllerDefault()
{
    return new DavorDefaultViewController();
}

UIKitViewController* DavorAppController::CreateDavorViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case 1: return new DavorPortraitOnlyViewController();
        case 2: return new DavorPortraitUpsideDownOnlyViewController();
        case 3: return new DavorLandscapeRightOnlyViewController();
        case 4: return new DavorLandscapeLeftOnlyViewController();
        default:
            AssertMsg(false, "bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

UIKitViewController* DavorAppController::CreateRootViewControllerForOrientation(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        AssertMsg(false, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation] = CreateDavorViewControllerForOrientation(orientation);
    return m_ViewControllerForOrientation[orientation];
}

UIKitViewController* DavorAppController::CreateRootViewController()
{
    if (EngineAutorotationRequested())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = CreateDavorViewControllerDefault();
        return m_ViewControllerForOrientation[0];
    }
    // Before the engine knows any orientation the game starts in portrait.
    int32_t requested = NormalizeOrientation(EngineRequestedOrientation());
    return CreateRootViewControllerForOrientation(requested != 0 ? requested : 1);
}

void DavorAppController::WillStartWithViewController(UIKitViewController* controller)
{
    m_DavorView->SetContentScaleFactor(ShellScreenScale(UIScreen::MainScreen()));
    m_DavorView->SetAutoresizingMask(18);
    m_RootView = m_DavorView;
    if (controller != nullptr)
        controller->SetView(m_RootView);
}

void DavorAppController::CreateUI()
{
    AssertMsg(m_DavorView != nullptr, "_davorView should be inited at this point");
    AssertMsg(m_Window != nullptr, "_window should be inited at this point");
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    AssertMsg(m_RootView != nullptr, "_rootView  should be inited at this point");
    AssertMsg(m_RootController != nullptr, "_rootController should be inited at this point");

    m_Window->MakeKeyAndVisible();
    ShellShowLaunchScreen(m_Window);
    UpdateAppOrientation(NormalizeOrientation(ViewControllerOrientation(m_Window->GetRootViewController())));

    core::string style = GetInfoDictionaryValue("Davor_LoadingActivityIndicatorStyle");
    ShellShowActivityIndicator(style.empty() ? -1 : atoi(style.c_str()));

    if (GetInfoDictionaryValue("UIViewControllerBasedStatusBarAppearance") == "false")
        puts("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\nApple actively discourages that, and all application-wide methods of changing status bar appearance are deprecated\n");
}

void DavorAppController::ShowGameUI()
{
    ShellHideActivityIndicator();
    ShellHideLaunchScreen();

    CheckOrientationRequest();
    m_DavorView->RecreateRenderingSurface();

    m_Window->SetRootViewController(m_RootController);
    if (m_RootView->GetSuperview() != m_Window)
        m_Window->AddSubview(m_RootView);
    m_Window->BringSubviewToFront(m_RootView);
    UpdateAppOrientation(NormalizeOrientation(ViewControllerOrientation(m_RootController)));

    ShellAppReady = true;
    if (ShellSkipPresent && !EngineIsPaused())
        ShellRenderFrame();
    ShellSkipPresent = false;
    Repaint();
}

void DavorAppController::TransitionToViewController(UIKitViewController* controller)
{
    if (controller == nullptr)
        return;
    m_Window->SetHidden(true);
    m_Window->SetHidden(false);

    if (m_RootController != nullptr)
        m_RootController->SetView(nullptr);
    m_Window->SetRootViewController(nullptr);
    m_RootController = controller;
    controller->SetView(m_RootView);
    m_Window->SetRootViewController(controller);

    UIKitRect bounds = UIKitScreen::Main().GetBounds();
    m_Window->SetBounds(bounds);
    m_Window->SetCenter(UIKitPoint{bounds.size.width * 0.5, bounds.size.height * 0.5});
    m_RootView->SetBounds(m_Window->GetBounds());
    m_RootView->SetCenter(m_Window->GetCenter());

    m_Window->MakeKeyAndVisible();
    m_Window->SetNeedsLayout();
    m_Window->LayoutIfNeeded();

    int32_t orientation = ViewControllerOrientation(controller);
    m_DavorView->WillRotateToOrientation(orientation, NormalizeOrientation(m_DavorView->GetContentOrientation()));
    m_DavorView->DidRotate();
    m_CurOrientation = orientation;
}

void DavorAppController::InterfaceWillChangeOrientationTo(int32_t orientation)
{
    int32_t old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (m_DavorView != nullptr)
        m_DavorView->WillRotateToOrientation(orientation, old);
}

void DavorAppController::InterfaceDidChangeOrientationFrom(int32_t)
{
    if (m_DavorView != nullptr)
        m_DavorView->DidRotate();
}

void DavorAppController::UpdateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_DavorView != nullptr)
    {
        m_DavorView->WillRotateToOrientation(orientation, 0);
        m_DavorView->DidRotate();
    }
}

void DavorAppController::OrientInterface(int32_t orientation)
{
    int32_t old = m_CurOrientation;
    KeyboardDelegate::StartReorientation();
    InterfaceWillChangeOrientationTo(orientation);
    // The interface turns with the transaction: the locked controller's orientation.
    UIKitScreen::Main().SetInterfaceOrientation(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    UIApplication::Shared().SetStatusBarOrientation(orientation);
    KeyboardDelegate::FinishReorientation();
}

namespace
{
// Turns the interface to the device's orientation when the root controller allows it.
void AttemptRotationToDeviceOrientation(UIKitViewController* root)
{
    int32_t device = GetDeviceOrientation();
    UIKitScreen& screen = UIKitScreen::Main();
    if (root == nullptr || device < 1 || device > 4 || device == screen.GetInterfaceOrientation())
        return;
    if ((root->SupportedInterfaceOrientations() & (1u << device)) == 0)
        return;
    AffineTransform rotation = RotationBetweenOrientations(device, screen.GetInterfaceOrientation());
    UIKitRect bounds = screen.GetBounds();
    root->ViewWillTransitionToSize(UIKitSize{bounds.size.height, bounds.size.width}, &rotation);
    screen.SetInterfaceOrientation(device);
}
} // namespace

void DavorAppController::CheckOrientationRequest()
{
    bool changeRequested = EngineOrientationChangeRequested();
    bool settingsChanged = EngineAutorotationSettingsChanged();
    if (!changeRequested && !settingsChanged)
        return;

    bool autorotate = EngineAutorotationRequested();
    bool transition = changeRequested;
    if (settingsChanged && autorotate)
    {
        int32_t current = ViewControllerOrientation(m_RootController);
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0] && EngineIsOrientationAllowed(current))
        {
            AttemptRotationToDeviceOrientation(m_RootController);
        }
        else
        {
            UIKitViewController* old = m_ViewControllerForOrientation[0];
            m_ViewControllerForOrientation[0] = CreateDavorViewControllerDefault();
            if (old != nullptr && old == m_RootController)
            {
                // The new controller takes the root's place below.
                m_RootController->SetView(nullptr);
                m_Window->SetRootViewController(nullptr);
                m_RootController = nullptr;
            }
            delete old;
            transition = true;
        }
    }

    if (transition)
    {
        if (m_DavorView != nullptr)
            m_DavorView->SetNeedsLayout();
        if (autorotate)
        {
            if (m_ViewControllerForOrientation[0] == nullptr)
                m_ViewControllerForOrientation[0] = CreateDavorViewControllerDefault();
            if (m_RootController != m_ViewControllerForOrientation[0])
                TransitionToViewController(m_ViewControllerForOrientation[0]);
            AttemptRotationToDeviceOrientation(m_RootController);
        }
        else
        {
            int32_t o = NormalizeOrientation(EngineRequestedOrientation());
            if (o >= 1 && m_RootController != m_ViewControllerForOrientation[o])
                OrientInterface(o);
        }
    }
    EngineClearOrientationRequest();
}

void DavorAppController::ExecuteForEveryViewController(const std::function<void(UIKitViewController*)>& block)
{
    for (UIKitViewController* controller : m_ViewControllerForOrientation)
    {
        if (controller != nullptr)
            block(controller);
    }
}
