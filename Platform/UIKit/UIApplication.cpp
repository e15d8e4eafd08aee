#include "Platform/UIKit/UIApplication.h"

#include <SDL.h>

#include "Platform/Foundation/NotificationCenter.h"

const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

UIApplication& UIApplication::Shared()
{
    static UIApplication s_Application;
    return s_Application;
}

void UIApplication::Reset()
{
    *this = UIApplication();
}

bool UIApplication::Launch(UIApplicationDelegate& delegate, const UIApplicationLaunchOptions& options)
{
    if (m_Launched)
        return false;
    m_Delegate = &delegate;
    m_Launched = true;
    m_State = UIApplicationState::kInactive;
    if (!delegate.WillFinishLaunching(*this, options))
        return false;
    if (!delegate.DidFinishLaunching(*this, options))
        return false;
    NotificationCenter::Default().Post(UIApplicationDidFinishLaunchingNotification, this, nullptr);
    BecomeActive();
    return true;
}

void UIApplication::ResignActive()
{
    if (m_Delegate == nullptr || m_State != UIApplicationState::kActive)
        return;
    m_Delegate->WillResignActive(*this);
    m_State = UIApplicationState::kInactive;
    NotificationCenter::Default().Post(UIApplicationWillResignActiveNotification, this, nullptr);
}

void UIApplication::EnterBackground()
{
    if (m_Delegate == nullptr || m_State != UIApplicationState::kInactive)
        return;
    m_State = UIApplicationState::kBackground;
    m_Delegate->DidEnterBackground(*this);
    NotificationCenter::Default().Post(UIApplicationDidEnterBackgroundNotification, this, nullptr);
}

void UIApplication::EnterForeground()
{
    if (m_Delegate == nullptr || m_State != UIApplicationState::kBackground)
        return;
    m_Delegate->WillEnterForeground(*this);
    m_State = UIApplicationState::kInactive;
    NotificationCenter::Default().Post(UIApplicationWillEnterForegroundNotification, this, nullptr);
}

void UIApplication::BecomeActive()
{
    if (m_Delegate == nullptr || m_State != UIApplicationState::kInactive || m_Terminated)
        return;
    m_State = UIApplicationState::kActive;
    m_Delegate->DidBecomeActive(*this);
    NotificationCenter::Default().Post(UIApplicationDidBecomeActiveNotification, this, nullptr);
}

void UIApplication::ReceiveMemoryWarning()
{
    if (m_Delegate != nullptr && !m_Terminated)
        m_Delegate->DidReceiveMemoryWarning(*this);
}

void UIApplication::Terminate()
{
    if (m_Delegate == nullptr || m_Terminated)
        return;
    ResignActive();
    EnterBackground();
    m_Terminated = true;
    m_Delegate->WillTerminate(*this);
    NotificationCenter::Default().Post(UIApplicationWillTerminateNotification, this, nullptr);
}

void UIApplication::SetStatusBarOrientation(int32_t orientation)
{
    if (m_Delegate != nullptr && orientation != m_StatusBarOrientation)
        m_Delegate->WillChangeStatusBarOrientation(*this, orientation, 0.0);
    m_StatusBarOrientation = orientation;
}

bool UIApplicationHandleSDLEvent(UIApplication& application, const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            application.Terminate();
            return true;
        case SDL_APP_LOWMEMORY:
            application.ReceiveMemoryWarning();
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    application.ResignActive();
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    application.EnterForeground();
                    application.BecomeActive();
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    application.ResignActive();
                    application.EnterBackground();
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                    application.EnterForeground();
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}
