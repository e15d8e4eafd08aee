// The application object and its delegate protocol: the process's launch, the active / inactive /
// background states and termination, delivered to the delegate in the order the platform uses, and
// posted as the platform's application notifications right after each delegate call. Events come
// from the caller (tests, the player's own end of run) or from SDL window events when a window
// exists.
#pragma once

#include <cstdint>

class UIKitWindow;
class UIApplication;

// Launch options: the local notification the application was started from, if any.
struct UIApplicationLaunchOptions
{
    const void* localNotification = nullptr;
};

struct UIApplicationOpenURLOptions
{
    const char* sourceApplication = nullptr;
    const void* annotation = nullptr;
};

class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool WillFinishLaunching(UIApplication&, const UIApplicationLaunchOptions&) { return true; }
    virtual bool DidFinishLaunching(UIApplication&, const UIApplicationLaunchOptions&) { return true; }
    virtual void DidBecomeActive(UIApplication&) {}
    virtual void WillResignActive(UIApplication&) {}
    virtual void DidEnterBackground(UIApplication&) {}
    virtual void WillEnterForeground(UIApplication&) {}
    virtual void WillTerminate(UIApplication&) {}
    virtual void DidReceiveMemoryWarning(UIApplication&) {}
    virtual bool OpenURL(UIApplication&, const char* /*url*/, const UIApplicationOpenURLOptions&) { return false; }
    virtual uint32_t SupportedInterfaceOrientationsForWindow(UIApplication&, UIKitWindow*) { return 30; }
    virtual void WillChangeStatusBarOrientation(UIApplication&, int32_t /*orientation*/, double /*duration*/) {}
};

enum class UIApplicationState : int32_t
{
    kActive = 0,
    kInactive = 1,
    kBackground = 2,
};

// Names of the notifications posted after the delegate calls.
extern const char* const UIApplicationDidFinishLaunchingNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidEnterBackgroundNotification;
extern const char* const UIApplicationWillEnterForegroundNotification;
extern const char* const UIApplicationWillTerminateNotification;

class UIApplication
{
public:
    static UIApplication& Shared();

    UIApplicationDelegate* GetDelegate() const { return m_Delegate; }
    UIApplicationState GetState() const { return m_State; }
    bool IsLaunched() const { return m_Launched; }
    bool IsTerminated() const { return m_Terminated; }

    // Launch with the delegate and become active; the caller then runs the main run loop.
    // False when the delegate refused the launch.
    bool Launch(UIApplicationDelegate& delegate, const UIApplicationLaunchOptions& options);

    // State changes, each delivered only from the state it leaves: resign from active, background
    // from inactive, foreground from background, become active from inactive.
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void BecomeActive();
    void ReceiveMemoryWarning();
    // The end of the process's life: steps through inactive and background, then terminates.
    void Terminate();

    bool IsIgnoringInteractionEvents() const { return m_IgnoringInteraction; }
    void SetIgnoringInteractionEvents(bool ignoring) { m_IgnoringInteraction = ignoring; }
    int32_t GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    void SetStatusBarOrientation(int32_t orientation);

    // Forgets the delegate and the state (a new launch may follow).
    void Reset();

private:
    UIApplicationDelegate* m_Delegate = nullptr;
    UIApplicationState m_State = UIApplicationState::kInactive;
    bool m_Launched = false;
    bool m_Terminated = false;
    bool m_IgnoringInteraction = false;
    int32_t m_StatusBarOrientation = 1;
};

// Turns SDL window and application events into state changes: focus lost/gained resign and
// become active, minimise/restore enter background and foreground, the quit request terminates.
// Returns true when the event was one of these.
union SDL_Event;
bool UIApplicationHandleSDLEvent(UIApplication& application, const SDL_Event& event);
