#include "Classes/Davor/DisplayManager.h"

#include <cmath>
#include <cstring>

#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/GlesHelper.h"
#include "Classes/Davor/MetalHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/ProcessLifetime.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
DisplayManager* s_Instance = nullptr;

void OnScreenConnected(UIScreen* screen, void* manager)
{
    static_cast<DisplayManager*>(manager)->ScreenDidConnect(screen);
}

void OnScreenDisconnected(UIScreen* screen, void* manager)
{
    static_cast<DisplayManager*>(manager)->ScreenDidDisconnect(screen);
}

bool IsMetal(const DavorDisplaySurfaceBase* surface)
{
    return surface->api == apiMetal;
}

// The API's system buffers exist: the GL system framebuffer, or the Metal system colour texture.
bool SystemBuffersExist(const DavorDisplaySurfaceBase* surface)
{
    if (IsMetal(surface))
        return static_cast<const DavorDisplaySurfaceMTL*>(surface)->systemColorTexture != nullptr;
    return static_cast<const DavorDisplaySurfaceGLES*>(surface)->systemFramebuffer != 0;
}

int32_t RenderingLayerKind()
{
    const int32_t api = DavorSelectedRenderingAPI();
    if (api == apiMetal)
        return kCALayerMetal;
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        return kCALayerEAGL;
    return kCALayerPlain;
}
} // namespace

// ---- DisplayConnection

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    m_Screen->currentModeWidth = m_Screen->preferredModeWidth;
    m_Screen->currentModeHeight = m_Screen->preferredModeHeight;
    m_Screen->overscanCompensation = 2;
    m_ScreenWidth = m_Screen->currentModeWidth;
    m_ScreenHeight = m_Screen->currentModeHeight;
}

DisplayConnection::~DisplayConnection()
{
    ReleaseSurface();
    if (m_OwnsWindowAndView)
    {
        DeleteProcessLifetime(m_View);
        DeleteProcessLifetime(m_Window);
    }
}

void DisplayConnection::ReleaseSurface()
{
    if (m_Surface == nullptr)
        return;
    if (IsMetal(m_Surface))
    {
        DavorDisplaySurfaceMTL* surface = GetSurfaceMTL();
        DestroySystemBuffersMTL(surface);
        DestroyTargetBuffersMTL(surface);
        DestroyDepthBuffersMTL(surface);
        DestroyEngineBuffersMTL(surface);
        DeleteProcessLifetime(surface);
    }
    else
    {
        DavorDisplaySurfaceGLES* surface = GetSurfaceGLES();
        DestroySystemBuffersGLES(surface);
        DestroyTargetBuffersGLES(surface);
        DestroyDepthBufferGLES(surface);
        DestroyEngineBuffersGLES(surface);
        EAGLContext::Release(surface->eaglContext);
        DeleteProcessLifetime(surface);
    }
    m_Surface = nullptr;
}

void DisplayConnection::CreateWithWindow(UIWindow* window, UIView* view)
{
    m_Window = window;
    m_View = view;
    const double scale = view->GetContentScaleFactor();
    m_ScreenWidth = std::round(view->GetLayer()->boundsWidth) * scale;
    m_ScreenHeight = std::round(view->GetLayer()->boundsHeight) * scale;
}

void DisplayConnection::CreateView(bool renderingView, bool showRightAway)
{
    if (m_Screen == UIScreen::MainScreen())
    {
        AssertMsg(false, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    UIWindow* window = NewProcessLifetime<UIWindow>(m_Screen->boundsWidth, m_Screen->boundsHeight);
    window->screen = m_Screen;
    UIView* view = NewProcessLifetime<UIView>(renderingView ? RenderingLayerKind() : kCALayerPlain);
    view->SetBounds(m_Screen->boundsWidth, m_Screen->boundsHeight);
    view->SetContentScaleFactor(ShellScreenScale(m_Screen));
    CreateWithWindow(window, view);
    m_OwnsWindowAndView = true;
    if (showRightAway)
    {
        window->rootView = view;
        window->hidden = false;
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    m_Window->hidden = !show;
    m_Window->screen = show ? m_Screen : nullptr;
}

DavorDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    if (m_Surface != nullptr && m_Surface->api == apiMetal)
        ShellSurfaceFatal("_surface->api != apiMetal");
    return static_cast<DavorDisplaySurfaceGLES*>(m_Surface);
}

DavorDisplaySurfaceMTL* DisplayConnection::GetSurfaceMTL() const
{
    if (m_Surface != nullptr && m_Surface->api != apiMetal)
        ShellSurfaceFatal("_surface->api == apiMetal");
    return static_cast<DavorDisplaySurfaceMTL*>(m_Surface);
}

void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr || m_View == nullptr)
        return;
    const int32_t api = DavorSelectedRenderingAPI();
    if (api == apiMetal)
    {
        DavorDisplaySurfaceMTL* surface = NewProcessLifetime<DavorDisplaySurfaceMTL>();
        surface->metalLayer =
            m_View->GetLayer()->GetKind() == kCALayerMetal ? static_cast<CAMetalLayer*>(m_View->GetLayer()) : nullptr;
        surface->metalDevice = ShellMetalDevice();
        surface->api = api;
        m_Surface = surface;
        return;
    }
    if (m_View->GetLayer()->GetKind() != kCALayerEAGL)
    {
        ErrorString("The display's view has no GL layer: no rendering surface can be made");
        return;
    }
    DavorDisplaySurfaceGLES* surface = NewProcessLifetime<DavorDisplaySurfaceGLES>();
    surface->eaglLayer = static_cast<CAEAGLLayer*>(m_View->GetLayer());
    EAGLContext* master = ShellGLESContext();
    surface->eaglContext = EAGLContext::Create(master != nullptr ? master->GetAPI() : api, master);
    surface->api = api;
    m_Surface = surface;
}

void DisplayConnection::RecreateSurface(const SurfaceRequest& request)
{
    InitRendering();
    if (m_Surface == nullptr)
        return;
    CALayer* layer = m_View->GetLayer();
    const float scale = static_cast<float>(m_View->GetContentScaleFactor());
    m_ScreenWidth = layer->boundsWidth * scale;
    m_ScreenHeight = layer->boundsHeight * scale;

    const bool metal = IsMetal(m_Surface);
    const bool msaaSupported = metal ? GetMsaaSupportedMTL() : GetGLESSurfaceFeatures().msaaSupported;
    const SurfaceRebuild rebuild =
        ApplySurfaceRequest(*m_Surface, request, static_cast<uint32_t>(m_ScreenWidth),
                            static_cast<uint32_t>(m_ScreenHeight), msaaSupported, SystemBuffersExist(m_Surface));
    if (metal)
    {
        DavorDisplaySurfaceMTL* surface = GetSurfaceMTL();
        surface->layerFramebufferOnly = request.metalFramebufferOnly;
        if (rebuild.systemBuffers)
            CreateSystemBuffersMTL(surface);
        if (rebuild.targetBuffers)
            CreateTargetBuffersMTL(surface);
        if (rebuild.depthBuffers)
            CreateDepthBuffersMTL(surface);
        if (rebuild.engineBuffers)
            CreateEngineBuffersMTL(surface);
    }
    else
    {
        DavorDisplaySurfaceGLES* surface = GetSurfaceGLES();
        if (rebuild.systemBuffers)
            CreateSystemBuffersGLES(surface);
        if (rebuild.targetBuffers)
            CreateTargetBuffersGLES(surface);
        if (rebuild.depthBuffers)
            CreateDepthBufferGLES(surface);
        if (rebuild.engineBuffers)
            CreateEngineBuffersGLES(surface);
    }
    if (GetDisplayHooks().invalidateDisplaySize != nullptr)
        GetDisplayHooks().invalidateDisplaySize(this);
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    if (IsMetal(m_Surface))
    {
        PreparePresentMTL(GetSurfaceMTL());
        PresentMTL(GetSurfaceMTL());
    }
    else
    {
        PreparePresentGLES(GetSurfaceGLES());
        PresentGLES(GetSurfaceGLES());
    }
    if (m_NeedRecreateSurface)
    {
        SurfaceRequest request = {};
        request.sampleCount = m_Surface->sampleCount;
        request.renderWidth = static_cast<int32_t>(m_RequestedWidth);
        request.renderHeight = static_cast<int32_t>(m_RequestedHeight);
        request.srgbOutput = m_Surface->srgbOutput;
        request.wideColorOutput = m_Surface->wideColorOutput;
        request.metalFramebufferOnly = 0;
        request.depthMemoryless = 0;
        request.noDepthAndStencil = m_Surface->noDepthAndStencil;
        request.useVideoTextureCache = m_Surface->videoTextureCache != nullptr ? 1 : 0;
        RecreateSurface(request);
        m_NeedRecreateSurface = false;
        m_RequestedWidth = m_Surface->targetWidth;
        m_RequestedHeight = m_Surface->targetHeight;
    }
}

void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

// ---- DisplayManager

DisplayManager* DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = NewProcessLifetime<DisplayManager>();
    return s_Instance;
}

void DisplayManager::Initialize()
{
    if (s_Instance != nullptr)
    {
        AssertMsg(false, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    Instance();
}

void DisplayManager::Destroy()
{
    if (s_Instance == nullptr)
        return;
    DeleteProcessLifetime(s_Instance);
    s_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    UIScreen::AddObserver(this, OnScreenConnected, OnScreenDisconnected);
    for (size_t i = 0; i < UIScreen::GetScreenCount(); ++i)
        RegisterScreen(UIScreen::GetScreen(i));
    m_MainDisplay = Display(UIScreen::MainScreen());
}

DisplayManager::~DisplayManager()
{
    UIScreen::RemoveObserver(this);
    for (uint32_t i = 0; i < m_DisplayCount; ++i)
        DeleteProcessLifetime(m_Displays[i].connection);
}

void DisplayManager::RegisterScreen(UIScreen* screen)
{
    DisplayConnection* connection = NewProcessLifetime<DisplayConnection>(screen);
    for (uint32_t i = 0; i < m_DisplayCount; ++i)
    {
        Entry& entry = m_Displays[i];
        if (entry.screen == screen)
        {
            if (m_MainDisplay == entry.connection)
                m_MainDisplay = connection;
            DeleteProcessLifetime(entry.connection);
            entry.connection = connection;
            return;
        }
    }
    if (m_DisplayCount == kMaxDisplays)
    {
        DeleteProcessLifetime(connection);
        return;
    }
    m_Displays[m_DisplayCount++] = Entry{screen, connection};
}

DisplayConnection* DisplayManager::Display(UIScreen* screen) const
{
    for (uint32_t i = 0; i < m_DisplayCount; ++i)
    {
        if (m_Displays[i].screen == screen)
            return m_Displays[i].connection;
    }
    return nullptr;
}

void DisplayManager::UpdateDisplayListCacheInDavor()
{
    UIScreen* screens[kMaxEngineDisplays];
    uint32_t count = 0;
    UIScreen* main = UIScreen::MainScreen();
    screens[count++] = main;
    for (uint32_t i = 0; i < m_DisplayCount; ++i)
    {
        if (m_Displays[i].screen != main && count < kMaxEngineDisplays)
            screens[count++] = m_Displays[i].screen;
    }
    if (GetDisplayHooks().updateDisplayList != nullptr)
        GetDisplayHooks().updateDisplayList(screens, count);
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays(
        [](DisplayConnection* display)
        {
            if (IsMetal(display->GetSurface()))
                StartFrameRenderingMTL(display->GetSurfaceMTL());
            else
                StartFrameRenderingGLES(display->GetSurfaceGLES());
        });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays(
        [](DisplayConnection* display)
        {
            if (IsMetal(display->GetSurface()))
                EndFrameRenderingMTL(display->GetSurfaceMTL());
            else
                EndFrameRenderingGLES(display->GetSurfaceGLES());
        });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection* display) { display->Present(); });
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListCacheInDavor();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    for (uint32_t i = 0; i < m_DisplayCount; ++i)
    {
        if (m_Displays[i].screen != screen)
            continue;
        DisplayConnection* connection = m_Displays[i].connection;
        for (uint32_t next = i + 1; next < m_DisplayCount; ++next)
            m_Displays[next - 1] = m_Displays[next];
        --m_DisplayCount;
        if (m_MainDisplay == connection)
            m_MainDisplay = nullptr;
        DeleteProcessLifetime(connection);
        break;
    }
    UpdateDisplayListCacheInDavor();
}

// ---- Plain entries

uint32_t ShellDisplayCount()
{
    return DisplayManager::Instance()->GetDisplayCount();
}

namespace
{
DisplayConnection* EnsuredDisplay(UIScreen* screen)
{
    if (screen == nullptr)
        return nullptr;
    DisplayConnection* connection = DisplayManager::Instance()->Display(screen);
    if (connection != nullptr)
        ShellEnsureDisplaySurface(connection);
    return connection != nullptr && connection->GetSurface() != nullptr ? connection : nullptr;
}
} // namespace

void ShellDisplaySystemExtent(UIScreen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = EnsuredDisplay(screen);
    if (connection == nullptr)
        return;
    *width = static_cast<int32_t>(connection->GetSurface()->systemWidth);
    *height = static_cast<int32_t>(connection->GetSurface()->systemHeight);
}

void ShellDisplayRenderingExtent(UIScreen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* connection = EnsuredDisplay(screen);
    if (connection == nullptr)
        return;
    *width = static_cast<int32_t>(connection->GetSurface()->targetWidth);
    *height = static_cast<int32_t>(connection->GetSurface()->targetHeight);
}

void ShellEnsureDisplaySurface(DisplayConnection* connection)
{
    if (connection == nullptr)
        return;
    if (connection->GetView() == nullptr)
        connection->CreateView(true);
    DavorDisplaySurfaceBase* surface = connection->GetSurface();
    if (surface != nullptr)
    {
        const bool live = IsMetal(surface) ? connection->GetSurfaceMTL()->metalLayer != nullptr
                                           : connection->GetSurfaceGLES()->systemFramebuffer != 0;
        if (live)
            return;
    }
    SurfaceRequest request = {};
    request.sampleCount = GetSurfaceSampleCount();
    request.renderWidth = -1;
    request.renderHeight = -1;
    request.srgbOutput = IsLinearColorSpace() ? 1 : 0;
    request.wideColorOutput = 0;
    request.metalFramebufferOnly = GetMetalFramebufferOnlySetting() ? 1 : 0;
    request.depthMemoryless = GetMemorylessDepthSetting() ? 1 : 0;
    request.noDepthAndStencil = GetNoDepthAndStencilSetting() ? 1 : 0;
    request.useVideoTextureCache = 0;
    connection->RecreateSurface(request);

    DisplayConnection* main = DisplayManager::Instance()->GetMainDisplay();
    if (main == nullptr || main->GetSurface() == nullptr)
        return;
    if (IsMetal(main->GetSurface()))
        StartFrameRenderingMTL(main->GetSurfaceMTL());
    else
        EAGLContext::SetCurrentContext(main->GetSurfaceGLES()->eaglContext);
}

int32_t ShellMainDisplayIndex()
{
    return 0;
}

EAGLContext* ShellMainDisplayGLESContext()
{
    DisplayConnection* main = DisplayManager::Instance()->GetMainDisplay();
    if (main == nullptr || main->GetSurface() == nullptr || IsMetal(main->GetSurface()))
        return nullptr;
    return main->GetSurfaceGLES()->eaglContext;
}

int32_t ShellMainScreenMaxFramerate()
{
    const int32_t maximum = UIScreen::MainScreen()->maximumFramesPerSecond;
    return maximum > 0 ? maximum : 30;
}

void ShellStartFrameRendering()
{
    DisplayManager::Instance()->StartFrameRendering();
}

void ShellEndFrameRendering()
{
    DisplayManager::Instance()->EndFrameRendering();
}

void ShellDestroyEngineBuffers()
{
    DisplayManager::Instance()->EnumerateDisplays(
        [](DisplayConnection* display)
        {
            if (IsMetal(display->GetSurface()))
                DestroyEngineBuffersMTL(display->GetSurfaceMTL());
            else
                DestroyEngineBuffersGLES(display->GetSurfaceGLES());
        });
}

float ShellScreenScale(UIScreen* screen)
{
    const double nativeScale = screen->nativeScale;
    if (std::isnan(nativeScale) || nativeScale == 0.0)
        return 1.0f;
    if (GetDisplayHooks().contentScaleForScreen != nullptr)
    {
        const float engineScale = GetDisplayHooks().contentScaleForScreen(screen);
        if (engineScale > 0.0f)
            return engineScale;
    }
    return static_cast<float>(nativeScale);
}

void ShellInitMainDisplayRendering()
{
    DisplayConnection* main = DisplayManager::Instance()->GetMainDisplay();
    if (main != nullptr)
        main->InitRendering();
}

void ShellCaptureFramesTo(const char* folder)
{
    SetScreenshotCaptureFolder(folder);
}
