// The platform's screen manager: the screen and rendering sizes, the safe area and the orientation
// state the shell reports, the script-side screen queries answered from them, and orientation
// requests turned into flags the shell's view handling acts on at its next tick.
#pragma once

#include <cstdint>

struct ScreenResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

struct ScreenRect
{
    float x, y, width, height;
};

enum ScreenOrientationNumber
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

class ScreenManagerIPhone
{
public:
    // Screen, script-facing operations.
    void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate);
    bool IsFullscreenAlways() const { return true; }
    ScreenResolution GetCurrentResolution() const;
    ScreenResolution GetResolution() const;
    int32_t GetScreenTimeout() const;
    void SetScreenTimeout(int32_t timeout);
    int32_t GetWidth() const { return m_RenderingWidth; }
    int32_t GetHeight() const { return m_RenderingHeight; }
    ScreenRect GetSafeArea() const;
    float GetDPI() const;
    void RequestOrientation(int32_t orientation);
    int32_t GetScreenOrientation() const { return m_CurrentOrientation; }
    void SetScreenOrientation(int32_t orientation);
    void SetAllowOrientation(int32_t orientation, bool enabled);
    bool GetAllowOrientation(int32_t orientation) const;

    // Shell-facing operations.
    int32_t EngineRequestedOrientation() const;
    void FitRequestedResolution(int32_t orientation);
    int32_t EngineUpdateScreenSize(int32_t width, int32_t height, int32_t orientation);
    void EngineSetSafeArea(const ScreenRect& area) { m_SafeArea = area; }
    void EngineScreenSize(int32_t& width, int32_t& height) const;
    void EngineRenderingSize(int32_t& width, int32_t& height) const;
    void EngineSetWindowSize(int32_t width, int32_t height);
    void EngineClearOrientationRequest();

    bool IsOrientationChangeRequested() const { return m_OrientationChangeRequested; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    bool AutorotationSettingsChanged() const { return m_AutorotationSettingsChanged; }
    int32_t GetRequestedOrientation() const { return m_RequestedOrientation; }
    void GetRequestedResolution(int32_t& width, int32_t& height) const;

private:
    uint32_t m_ScreenWidth = 0;
    uint32_t m_ScreenHeight = 0;
    int32_t m_RenderingWidth = 0;
    int32_t m_RenderingHeight = 0;
    ScreenRect m_SafeArea = {0, 0, 0, 0};
    int32_t m_CurrentOrientation = 0;
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    int32_t m_RequestedOrientation = 0;
    bool m_AutorotationRequested = false;
    bool m_OrientationChangeRequested = false;
    bool m_AutorotationSettingsChanged = false;
    // The base screen manager's share: the last requested orientation and the auto-rotation
    // permissions (bit n for orientation n).
    int32_t m_BaseRequestedOrientation = 0;
    uint32_t m_AllowedAutorotation = 30;
};

ScreenManagerIPhone& GetScreenManagerIPhone();

// The main screen's maximum frame rate; 30 when the screen does not tell.
int32_t ShellMainScreenMaxFramerate();
// The idle timer: while enabled the device may dim and sleep.
bool IsScreenSleepEnabled();
void SetScreenSleepEnabled(bool enabled);
