// Every connected screen gets one DisplayConnection, owned by the DisplayManager singleton: the
// screen, the window and view shown on it and its rendering surface record. The manager follows
// screens connecting and disconnecting and dispatches frame start/end and present to all displays.
#pragma once

#include <cstdint>

#include "Classes/Davor/DisplaySurface.h"

class UIScreen;
class UIView;
class UIWindow;

class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Adopts the window and view made by the application (the main screen's); they stay the caller's.
    void CreateWithWindow(UIWindow* window, UIView* view);
    // Other screens only: a window on the screen and a rendering view (or a plain one), owned here.
    void CreateView(bool renderingView, bool showRightAway = true);
    void ShouldShowWindow(bool show);

    // Creates the surface record once, for the selected API.
    void InitRendering();
    void RecreateSurface(const SurfaceRequest& request);
    void Present();
    // Applied at the next Present.
    void RequestRenderingResolution(double width, double height);

    UIScreen* GetScreen() const { return m_Screen; }
    UIWindow* GetWindow() const { return m_Window; }
    UIView* GetView() const { return m_View; }
    double GetScreenWidth() const { return m_ScreenWidth; }
    double GetScreenHeight() const { return m_ScreenHeight; }
    DavorDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    // The typed records; asking for the wrong one stops the process.
    DavorDisplaySurfaceGLES* GetSurfaceGLES() const;
    DavorDisplaySurfaceMTL* GetSurfaceMTL() const;
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    double GetRequestedRenderingWidth() const { return m_RequestedWidth; }
    double GetRequestedRenderingHeight() const { return m_RequestedHeight; }

private:
    void ReleaseSurface();

    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
    UIScreen* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    bool m_OwnsWindowAndView = false;
    double m_ScreenWidth = 0.0;
    double m_ScreenHeight = 0.0;
    DavorDisplaySurfaceBase* m_Surface = nullptr;
};

class DisplayManager
{
public:
    static DisplayManager* Instance();
    static void Initialize();
    // Releases the singleton and every connection (process end, tests).
    static void Destroy();

    uint32_t GetDisplayCount() const { return m_DisplayCount; }
    void RegisterScreen(UIScreen* screen);
    // The connection of a screen, null when none.
    DisplayConnection* Display(UIScreen* screen) const;
    bool DisplayAvailable(UIScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    void UpdateDisplayListCacheInDavor();

    template <class Handler> void EnumerateDisplays(Handler handler) const
    {
        for (uint32_t i = 0; i < m_DisplayCount; ++i)
        {
            if (m_Displays[i].connection->GetSurface() != nullptr)
                handler(m_Displays[i].connection);
        }
    }
    template <class Handler> void EnumerateNonMainDisplays(Handler handler) const
    {
        for (uint32_t i = 0; i < m_DisplayCount; ++i)
        {
            if (m_Displays[i].connection != m_MainDisplay && m_Displays[i].connection->GetSurface() != nullptr)
                handler(m_Displays[i].connection);
        }
    }

    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

    // At most this many screens reach the engine's display list.
    static constexpr uint32_t kMaxEngineDisplays = 8;

    DisplayManager();
    ~DisplayManager();

private:
    struct Entry
    {
        UIScreen* screen;
        DisplayConnection* connection;
    };
    // The manager lives for the whole process, past the engine's memory shutdown: fixed storage.
    static constexpr uint32_t kMaxDisplays = 16;
    Entry m_Displays[kMaxDisplays] = {};
    uint32_t m_DisplayCount = 0;
    DisplayConnection* m_MainDisplay = nullptr;
};

// Plain entries for the engine (the main display unless a screen is given).
uint32_t ShellDisplayCount();
void ShellDisplaySystemExtent(UIScreen* screen, int32_t* width, int32_t* height);
void ShellDisplayRenderingExtent(UIScreen* screen, int32_t* width, int32_t* height);
void ShellEnsureDisplaySurface(DisplayConnection* connection);
int32_t ShellMainDisplayIndex();
EAGLContext* ShellMainDisplayGLESContext();
int32_t ShellMainScreenMaxFramerate();
void ShellStartFrameRendering();
void ShellEndFrameRendering();
void ShellDestroyEngineBuffers();
float ShellScreenScale(UIScreen* screen);
void ShellInitMainDisplayRendering();

// Writes every frame presented on the main display from now on as a PNG file into folder
// ("frame-000001.png", ...); null or "" stops. The frame is read back before it is presented.
void ShellCaptureFramesTo(const char* folder);
