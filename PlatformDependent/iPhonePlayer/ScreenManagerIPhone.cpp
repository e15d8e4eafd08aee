#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <atomic>
#include <cmath>

#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/Console.h"

namespace
{
ScreenManagerIPhone s_ScreenManagerIPhone;
std::atomic<bool> s_ScreenSleepEnabled{true};

bool IsPortrait(int32_t orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}

bool IsLandscape(int32_t orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

ScreenManagerIPhone& GetScreenManagerIPhone()
{
    return s_ScreenManagerIPhone;
}

bool IsScreenSleepEnabled()
{
    return s_ScreenSleepEnabled.load();
}

void SetScreenSleepEnabled(bool enabled)
{
    s_ScreenSleepEnabled.store(enabled);
}

void ScreenManagerIPhone::SetResolution(int32_t width, int32_t height, bool, int32_t)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    FitRequestedResolution(EngineRequestedOrientation());
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return {static_cast<int32_t>(m_ScreenWidth), static_cast<int32_t>(m_ScreenHeight), ShellMainScreenMaxFramerate()};
}

ScreenResolution ScreenManagerIPhone::GetResolution() const
{
    return {m_RenderingWidth, m_RenderingHeight, ShellMainScreenMaxFramerate()};
}

int32_t ScreenManagerIPhone::GetScreenTimeout() const
{
    return IsScreenSleepEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetScreenTimeout(int32_t timeout)
{
    SetScreenSleepEnabled(timeout != -1);
}

ScreenRect ScreenManagerIPhone::GetSafeArea() const
{
    if (m_ScreenWidth == 0 || m_ScreenHeight == 0)
        return m_SafeArea;
    float scaleX = static_cast<float>(GetWidth()) / static_cast<float>(m_ScreenWidth);
    float scaleY = static_cast<float>(GetHeight()) / static_cast<float>(m_ScreenHeight);
    return {std::round(m_SafeArea.x * scaleX), std::round(m_SafeArea.y * scaleY), std::round(m_SafeArea.width * scaleX),
            std::round(m_SafeArea.height * scaleY)};
}

float ScreenManagerIPhone::GetDPI() const
{
    return ShellScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    m_BaseRequestedOrientation = orientation;
    if (orientation == kAutoRotation)
    {
        m_RequestedOrientation = kAutoRotation;
        m_AutorotationRequested = true;
        m_OrientationChangeRequested = true;
    }
    else
    {
        if (orientation == kPortraitUpsideDown && !ShellSupportsUpsideDown())
        {
            ConsolePrintf("This device does not support UpsideDown orientation, so we use Portrait instead.\n");
            orientation = kPortrait;
        }
        if (orientation >= 0 && orientation < 31 && (ShellSupportedOrientationMask() & (1 << orientation)) != 0)
        {
            m_RequestedOrientation = orientation;
            m_AutorotationRequested = false;
            m_OrientationChangeRequested = true;
        }
    }
    FitRequestedResolution(EngineRequestedOrientation());
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowOrientation(int32_t orientation, bool enabled)
{
    if (orientation >= kPortrait && orientation <= kLandscapeRight)
    {
        if (enabled)
            m_AllowedAutorotation |= 1u << orientation;
        else
            m_AllowedAutorotation &= ~(1u << orientation);
    }
    m_AutorotationSettingsChanged = true;
}

bool ScreenManagerIPhone::GetAllowOrientation(int32_t orientation) const
{
    return orientation >= kPortrait && orientation <= kLandscapeRight && (m_AllowedAutorotation & (1u << orientation)) != 0;
}

int32_t ScreenManagerIPhone::EngineRequestedOrientation() const
{
    return m_OrientationChangeRequested ? m_RequestedOrientation : m_CurrentOrientation;
}

void ScreenManagerIPhone::FitRequestedResolution(int32_t orientation)
{
    if (m_RequestedWidth <= 0 || m_RequestedHeight <= 0)
        return;
    bool swap = (IsPortrait(orientation) && m_RequestedHeight < m_RequestedWidth) ||
                (IsLandscape(orientation) && m_RequestedWidth < m_RequestedHeight);
    if (swap)
    {
        int32_t width = m_RequestedWidth;
        m_RequestedWidth = m_RequestedHeight;
        m_RequestedHeight = width;
    }
}

int32_t ScreenManagerIPhone::EngineUpdateScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    m_ScreenWidth = static_cast<uint32_t>(width);
    m_ScreenHeight = static_cast<uint32_t>(height);
    m_CurrentOrientation = orientation;
    if (orientation == kOrientationUnknown)
        return 0;
    if (height < width && IsPortrait(orientation))
        orientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(orientation))
        orientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    m_CurrentOrientation = orientation;
    FitRequestedResolution(orientation);
    m_RenderingWidth = m_RequestedWidth > 0 ? m_RequestedWidth : width;
    m_RenderingHeight = m_RequestedHeight > 0 ? m_RequestedHeight : height;
    // Input maps touches against the size the engine renders at.
    GetScreenManager().SetScreenSize(m_RenderingWidth, m_RenderingHeight);
    return m_CurrentOrientation;
}

void ScreenManagerIPhone::EngineScreenSize(int32_t& width, int32_t& height) const
{
    width = static_cast<int32_t>(m_ScreenWidth);
    height = static_cast<int32_t>(m_ScreenHeight);
}

void ScreenManagerIPhone::EngineRenderingSize(int32_t& width, int32_t& height) const
{
    width = m_RequestedWidth > 0 ? m_RequestedWidth : m_RenderingWidth;
    height = m_RequestedHeight > 0 ? m_RequestedHeight : m_RenderingHeight;
}

void ScreenManagerIPhone::EngineSetWindowSize(int32_t width, int32_t height)
{
    m_RenderingWidth = width;
    m_RenderingHeight = height;
    GetScreenManager().SetScreenSize(width, height);
}

void ScreenManagerIPhone::EngineClearOrientationRequest()
{
    m_OrientationChangeRequested = false;
    m_AutorotationRequested = false;
    m_AutorotationSettingsChanged = false;
}

void ScreenManagerIPhone::GetRequestedResolution(int32_t& width, int32_t& height) const
{
    width = m_RequestedWidth;
    height = m_RequestedHeight;
}
