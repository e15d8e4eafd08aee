#include "Classes/UI/DavorView.h"

#include <cstring>

#include "Classes/DavorAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/UIKit/UIKitScreen.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
const char* s_LayerClass = nullptr;
MainDisplaySurfaceHooks s_SurfaceHooks = {nullptr, nullptr};
} // namespace

void SetMainDisplaySurfaceHooks(const MainDisplaySurfaceHooks& hooks)
{
    s_SurfaceHooks = hooks;
}

const char* DavorRenderingView::LayerClass()
{
    return s_LayerClass;
}

void DavorRenderingView::InitializeForAPI(int32_t api)
{
    if (api == kDavorRenderingAPIGLES2 || api == kDavorRenderingAPIGLES3)
        s_LayerClass = "CAEAGLLayer";
    else if (api == kDavorRenderingAPIMetal)
        s_LayerClass = "CAMetalLayer";
}

DavorView* DavorView::CreateFromMainScreen()
{
    UIKitScreen& screen = UIKitScreen::Main();
    return new DavorView(screen.GetBounds(), ShellScreenScale());
}

DavorView::DavorView(const UIKitRect& frame, double scale)
{
    SetFrame(frame);
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
}

void DavorView::OnUpdateSurfaceSize(const UIKitSize& size)
{
    m_SurfaceSize = size;
    double scale = GetContentScaleFactor();
    m_TouchArea.width = static_cast<float>(size.width);
    m_TouchArea.height = static_cast<float>(size.height);
    m_CurOrientation = EngineUpdateScreenSize(static_cast<int32_t>(static_cast<uint32_t>(size.width * scale)),
                                              static_cast<int32_t>(static_cast<uint32_t>(size.height * scale)), m_CurOrientation);
    UpdateSafeArea();
}

void DavorView::SetSafeAreaInsets(const Insets& insets)
{
    m_SafeAreaInsets = insets;
    UpdateSafeArea();
}

void DavorView::UpdateSafeArea()
{
    float scale = static_cast<float>(GetContentScaleFactor());
    const Insets& in = m_SafeAreaInsets;
    double width = m_Bounds.size.width - in.left - in.right;
    double height = m_Bounds.size.height - in.bottom - in.top;
    auto pixels = [&](double points) { return static_cast<float>(static_cast<uint32_t>(points > 0.0 ? points * scale : 0.0)); };
    EngineSetSafeArea(pixels(in.left), pixels(in.bottom), pixels(width), pixels(height));
}

void DavorView::LayoutSubviews()
{
    if (!(m_SurfaceSize == m_Bounds.size))
        m_ShouldRecreateView = true;
    OnUpdateSurfaceSize(m_Bounds.size);
    for (UIKitViewNode* child : m_Subviews)
        child->OnUpdateViewLayout();
    DavorRenderingView::LayoutSubviews();
}

void DavorView::RecreateRenderingSurfaceIfNeeded()
{
    bool differs = false;
    MainDisplaySurfaceState state;
    if (s_SurfaceHooks.read != nullptr && s_SurfaceHooks.read(state))
    {
        int32_t width = 0, height = 0;
        EngineRenderingSize(width, height);
        differs = state.targetWidth != width || state.targetHeight != height;
    }
    if (m_ShouldRecreateView || differs)
        RecreateRenderingSurface();
}

void DavorView::RecreateRenderingSurface()
{
    if (ShellRenderingReady)
    {
        int32_t width = 0, height = 0;
        EngineRenderingSize(width, height);
        RenderPluginDelegate* delegate = ShellAppController != nullptr ? ShellAppController->GetRenderDelegate() : nullptr;
        if (delegate != nullptr)
            delegate->OnBeforeMainDisplaySurfaceRecreate(nullptr);
        if (s_SurfaceHooks.recreate != nullptr)
            s_SurfaceHooks.recreate(width, height);
        EngineSetWindowSize(width, height);
        if (delegate != nullptr)
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (ShellAppReady)
        {
            if (ShellSkipPresent)
            {
                if (!EngineIsPaused())
                    ShellRenderFrame();
                if (m_ViewIsRotating)
                    ShellRenderFrame();
            }
            ShellSkipPresent = false;
        }
    }
    m_ShouldRecreateView = false;
}

void DavorView::WillRotateToOrientation(int32_t to, int32_t from)
{
    to = NormalizeOrientation(to);
    from = NormalizeOrientation(from);
    if (from != 0)
    {
        int32_t current = m_CurOrientation != 0 ? NormalizeOrientation(m_CurOrientation) : from;
        m_CurOrientation = OrientationAfterTransform(current, RotationBetweenOrientations(from, to));
    }
    else
        m_CurOrientation = to;
    SetContentOrientation(m_CurOrientation);
    m_ViewIsRotating = true;
}

void DavorView::DidRotate()
{
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}

void DavorView::ProcessKeyboard()
{
    GetHardwareKeyboard().ProcessKeyboard();
}
