#include "Classes/UI/DavorView.h"

#include <cstring>

#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/DisplaySurface.h"
#include "Classes/Davor/GlesHelper.h"
#include "Classes/Davor/MetalHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Classes/DavorAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/UIKit/UIKitScreen.h"
#include "Platform/QuartzCore/CALayer.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Misc/PlayerPause.h"

namespace
{
const char* s_LayerClass = nullptr;

DisplayConnection* MainDisplay()
{
    return ShellAppController != nullptr ? ShellAppController->GetMainDisplay() : nullptr;
}

bool MsaaSupported()
{
    return DavorSelectedRenderingAPI() == apiMetal ? GetMsaaSupportedMTL() : GetGLESSurfaceFeatures().msaaSupported;
}

// The surface the engine wishes for now.
SurfaceRequest WishedSurface()
{
    int32_t width = 0, height = 0;
    EngineRenderingSize(width, height);
    SurfaceRequest request = {};
    request.sampleCount = GetSurfaceSampleCount();
    request.renderWidth = width;
    request.renderHeight = height;
    request.srgbOutput = IsLinearColorSpace();
    request.wideColorOutput = 0;
    request.metalFramebufferOnly = GetMetalFramebufferOnlySetting();
    request.depthMemoryless = GetMemorylessDepthSetting();
    request.noDepthAndStencil = GetNoDepthAndStencilSetting();
    request.useVideoTextureCache = 0;
    return request;
}
} // namespace
const char* DavorRenderingView::LayerClass()
{
    return s_LayerClass;
}

int32_t DavorRenderingView::LayerKind()
{
    if (s_LayerClass == nullptr)
        return kCALayerPlain;
    return s_LayerClass[2] == 'E' ? kCALayerEAGL : kCALayerMetal;
}

void DavorRenderingView::InitializeForAPI(int32_t api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        s_LayerClass = "CAEAGLLayer";
    else if (api == apiMetal)
        s_LayerClass = "CAMetalLayer";
}

DavorView* DavorView::CreateFromMainScreen()
{
    UIKitScreen& screen = UIKitScreen::Main();
    return new DavorView(screen.GetBounds(), ShellScreenScale(UIScreen::MainScreen()));
}

DavorView::DavorView(const UIKitRect& frame, double scale) : m_RenderView(new UIView(LayerKind()))
{
    SetFrame(frame);
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
}

DavorView::~DavorView()
{
    delete m_RenderView;
}

void DavorView::OnUpdateSurfaceSize(const UIKitSize& size)
{
    m_SurfaceSize = size;
    double scale = GetContentScaleFactor();
    m_RenderView->SetContentScaleFactor(scale);
    m_RenderView->SetBounds(size.width, size.height);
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
    DisplayConnection* main = MainDisplay();
    if (const DavorDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr)
    {
        SurfaceRequest wish = WishedSurface();
        differs = static_cast<int32_t>(surface->targetWidth) != wish.renderWidth || static_cast<int32_t>(surface->targetHeight) != wish.renderHeight ||
                  surface->noDepthAndStencil != wish.noDepthAndStencil || (MsaaSupported() && surface->sampleCount != wish.sampleCount) ||
                  surface->srgbOutput != wish.srgbOutput || surface->wideColorOutput != wish.wideColorOutput ||
                  surface->depthMemoryless != wish.depthMemoryless;
    }
    if (m_ShouldRecreateView || differs)
        RecreateRenderingSurface();
}

void DavorView::RecreateRenderingSurface()
{
    DisplayConnection* main = MainDisplay();
    if (ShellRenderingReady && main != nullptr)
    {
        SurfaceRequest request = WishedSurface();
        RenderPluginDelegate* delegate = ShellAppController != nullptr ? ShellAppController->GetRenderDelegate() : nullptr;
        if (delegate != nullptr && delegate->Answers(RenderPluginDelegate::kBeforeSurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&request);
        main->RecreateSurface(request);
        if (const DavorDisplaySurfaceBase* surface = main->GetSurface())
            EngineSetWindowSize(static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight));
        if (delegate != nullptr && delegate->Answers(RenderPluginDelegate::kAfterSurfaceRecreate))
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
