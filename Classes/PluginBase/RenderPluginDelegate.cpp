#include "Classes/PluginBase/RenderPluginDelegate.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
struct LifecycleEntry
{
    RenderPluginDelegate::Operation operation;
    const char* const* name;
    void (RenderPluginDelegate::*method)(const Notification&);
};

const LifecycleEntry kLifecycle[] = {
    {RenderPluginDelegate::kDidFinishLaunching, &UIApplicationDidFinishLaunchingNotification, &RenderPluginDelegate::DidFinishLaunching},
    {RenderPluginDelegate::kDidBecomeActive, &UIApplicationDidBecomeActiveNotification, &RenderPluginDelegate::DidBecomeActive},
    {RenderPluginDelegate::kWillResignActive, &UIApplicationWillResignActiveNotification, &RenderPluginDelegate::WillResignActive},
    {RenderPluginDelegate::kDidEnterBackground, &UIApplicationDidEnterBackgroundNotification, &RenderPluginDelegate::DidEnterBackground},
    {RenderPluginDelegate::kWillEnterForeground, &UIApplicationWillEnterForegroundNotification, &RenderPluginDelegate::WillEnterForeground},
    {RenderPluginDelegate::kWillTerminate, &UIApplicationWillTerminateNotification, &RenderPluginDelegate::WillTerminate},
};

template <size_t Index>
void Deliver(void* observer, const Notification& notification)
{
    (static_cast<RenderPluginDelegate*>(observer)->*kLifecycle[Index].method)(notification);
}

const NotificationHandler kHandlers[] = {&Deliver<0>, &Deliver<1>, &Deliver<2>, &Deliver<3>, &Deliver<4>, &Deliver<5>};

template <class Call>
void Forward(const dynamic_array<RenderPluginDelegate*>& delegates, RenderPluginDelegate::Operation operation, Call call)
{
    for (RenderPluginDelegate* delegate : delegates)
    {
        if (delegate != nullptr && delegate->Answers(operation))
            call(*delegate);
    }
}
} // namespace

RenderPluginDelegate::~RenderPluginDelegate()
{
    NotificationCenter::Default().RemoveObserver(this);
}

void ShellObserveApplicationLifecycle(RenderPluginDelegate* object)
{
    if (object == nullptr)
        return;
    for (size_t i = 0; i < sizeof(kLifecycle) / sizeof(kLifecycle[0]); ++i)
    {
        if (object->Answers(kLifecycle[i].operation))
            NotificationCenter::Default().AddObserver(object, *kLifecycle[i].name, kHandlers[i]);
    }
}

void RenderPluginDelegate::MainDisplayInited(DavorDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    ShellObserveApplicationLifecycle(this);
}

void RenderPluginArrayDelegate::MainDisplayInited(DavorDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    Forward(m_DelegateArray, kMainDisplayInited, [&](RenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const SurfaceRequest* request)
{
    Forward(m_DelegateArray, kBeforeSurfaceRecreate, [&](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(request); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward(m_DelegateArray, kAfterSurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward(m_DelegateArray, kFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const Notification& n)
{
    Forward(m_DelegateArray, kDidBecomeActive, [&](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const Notification& n)
{
    Forward(m_DelegateArray, kWillResignActive, [&](RenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const Notification& n)
{
    Forward(m_DelegateArray, kDidEnterBackground, [&](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const Notification& n)
{
    Forward(m_DelegateArray, kWillEnterForeground, [&](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const Notification& n)
{
    Forward(m_DelegateArray, kWillTerminate, [&](RenderPluginDelegate& d) { d.WillTerminate(n); });
}
