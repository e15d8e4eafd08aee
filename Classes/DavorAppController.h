// The application delegate: turns launch and lifecycle events into the engine's player entries,
// builds the window, the game view and its controllers, starts the engine on the first
// activation, drives every frame from the display link, and posts application events to
// plug-ins as notifications. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"
#include "Runtime/Core/Containers/String.h"

class DavorView;
class DisplayConnection;
class UIWindow;
struct SDL_Window;
class DisplayLink;
class RenderPluginDelegate;
class DavorAppController;

// ---- process-wide shell state ----
extern DavorAppController* ShellAppController;
extern bool ShellAppReady;
extern bool ShellResignedActive;
extern bool ShellPausedBeforeResign;
extern bool ShellStartScheduled;
extern int64_t ShellStatusBarOrientationBit;
extern bool ShellIOSVersionFlags[12];
// Frame-loop flags.
extern bool ShellRenderingReady;
extern bool ShellSkipPresent;
extern bool ShellAcceptInputEachFrame;
// The rendering API chosen at launch is DavorSelectedRenderingAPI() (Classes/Davor/RenderingAPI.h).

// ---- one-time shell set-up ----
// The uncaught-exception handler, the system-version flags and, without a debugger, the console
// routed to the system log.
void ShellInitialize();
// Fills the version flags from a "major.minor" text (numeric comparison).
void ShellFillVersionFlags(const char* systemVersion);
bool ShellIsIOS91OrLater();
bool ShellIsIOS110OrLater();
// The gyroscope switch on, the precise-stylus switch off.
void ShellInitInputFlags();

// ---- entries other code calls ----
void ShellPostAppNotification(const char* name, const void* userInfo);
void ShellPostViewNotification(const char* name);
UIKitViewController* ShellRootViewController();
DavorView* ShellDavorView();
int32_t ShellContentOrientation();
void ShellQuitApplication();
void ShellDestroyDisplayLink();
void ShellRenderFrame();
void ShellNotifyGfxInited();
void ShellNotifyPresent();
void ShellNotifyFramerateChange(int32_t framesPerSecond);

// The engine's target frame rate: the scripts' when 1 or more, else 30.
int32_t EngineTargetFrameRate();

class DavorAppController : public UIApplicationDelegate
{
public:
    DavorAppController();
    ~DavorAppController() override;

    // ---- UIApplicationDelegate ----
    bool WillFinishLaunching(UIApplication& application, const UIApplicationLaunchOptions& options) override;
    bool DidFinishLaunching(UIApplication& application, const UIApplicationLaunchOptions& options) override;
    void DidBecomeActive(UIApplication& application) override;
    void WillResignActive(UIApplication& application) override;
    void DidEnterBackground(UIApplication& application) override;
    void WillEnterForeground(UIApplication& application) override;
    void WillTerminate(UIApplication& application) override;
    void DidReceiveMemoryWarning(UIApplication& application) override;
    bool OpenURL(UIApplication& application, const char* url, const UIApplicationOpenURLOptions& options) override;
    uint32_t SupportedInterfaceOrientationsForWindow(UIApplication& application, UIKitWindow* window) override;
    void WillChangeStatusBarOrientation(UIApplication& application, int32_t orientation, double duration) override;

    // ---- engine start (scheduled by the first activation) ----
    void StartDavor();
    // Hooks for derived controllers.
    virtual void PreStartDavor() {}
    virtual void ShouldAttachRenderDelegate() {}
    virtual DavorView* CreateDavorView();

    // ---- rendering API and frame loop ----
    void SelectRenderingAPI();
    int32_t GetRenderingAPI() const;
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void CallbackFramerateChange(int32_t target);
    void RepaintDisplayLink();
    void Repaint();
    void ProcessTouchEvents();
    void CallbackGfxInited();
    void CallbackPresent();

    // ---- views and orientation ----
    UIKitViewController* CreateDavorViewControllerDefault();
    UIKitViewController* CreateDavorViewControllerForOrientation(int32_t orientation);
    UIKitViewController* CreateRootViewControllerForOrientation(int32_t orientation);
    UIKitViewController* CreateRootViewController();
    void WillStartWithViewController(UIKitViewController* controller);
    void CreateUI();
    void ShowGameUI();
    void TransitionToViewController(UIKitViewController* controller);
    void InterfaceWillChangeOrientationTo(int32_t orientation);
    void InterfaceDidChangeOrientationFrom(int32_t orientation);
    void UpdateAppOrientation(int32_t orientation);
    void OrientInterface(int32_t orientation);
    void CheckOrientationRequest();
    void ExecuteForEveryViewController(const std::function<void(UIKitViewController*)>& block);

    // ---- accessors ----
    bool IsPaused() const;
    void SetPaused(bool paused);
    UIKitWindow* GetWindow() const { return m_Window; }
    DavorView* GetDavorView() const { return m_DavorView; }
    DisplayLink* GetDisplayLink() const { return m_DisplayLink; }
    UIKitViewNode* GetRootView() const { return m_RootView; }
    UIKitViewController* GetRootViewController() const { return m_RootController; }
    UIKitViewController* GetCachedViewController(int32_t index) const { return m_ViewControllerForOrientation[index]; }
    int32_t GetInterfaceOrientation() const { return m_CurOrientation; }
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate; }
    void SetRenderDelegate(RenderPluginDelegate* delegate) { m_RenderDelegate = delegate; }
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }
    bool HasSnapshotView() const { return m_SnapshotView != nullptr; }
    uint64_t GetFramesRun() const { return m_FramesRun; }

    // Called once per display-link tick before the frame, for input that arrives between frames
    // (an input script in headless runs).
    void SetBetweenFramesInput(std::function<void()> input) { m_BetweenFramesInput = std::move(input); }
    // Called after every engine frame the shell ran.
    void SetFrameObserver(std::function<void()> observer) { m_FrameObserver = std::move(observer); }

    // The window the frames are shown in (null: offscreen); set before launch.
    void SetNativeWindow(SDL_Window* window) { m_NativeWindow = window; }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    // A headless run goes on without graphics when no rendering API is available.
    void SetHeadlessWithoutGraphics(bool allow) { m_HeadlessWithoutGraphics = allow; }
    // The data folder when it is not the bundle's "Data".
    void SetDataFolder(const char* folder);

private:
    void RemoveSnapshotView();
    static void DisplayLinkTick(void* target, DisplayLink& link);

    DavorView* m_DavorView = nullptr;
    DisplayLink* m_DisplayLink = nullptr;
    UIKitWindow* m_Window = nullptr;
    UIKitViewNode* m_RootView = nullptr;
    UIKitViewController* m_RootController = nullptr;
    UIKitViewNode* m_SnapshotView = nullptr;
    UIKitViewController* m_ViewControllerForOrientation[5] = {};
    int32_t m_CurOrientation = 0;
    RenderPluginDelegate* m_RenderDelegate = nullptr;
    std::function<void()> m_QuitHandler;
    std::function<void()> m_BetweenFramesInput;
    std::function<void()> m_FrameObserver;
    core::string m_DataFolder;
    uint64_t m_FramesRun = 0;
    SDL_Window* m_NativeWindow = nullptr;
    UIWindow* m_DisplayWindow = nullptr;
    DisplayConnection* m_MainDisplay = nullptr;
    bool m_HeadlessWithoutGraphics = false;
};

// Back to the state of a fresh process: the shell globals and the delegate pointer (tests).
void ResetShellState();
