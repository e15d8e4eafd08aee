#include "Platform/UIKit/UIScreen.h"

#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/ProcessLifetime.h"
#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
struct Observer
{
    void* observer;
    UIScreen::Notice connected;
    UIScreen::Notice disconnected;
};

// The screen list lives for the whole process, past the engine's memory shutdown: plain storage.
constexpr size_t kMaxScreens = 16;
constexpr size_t kMaxObservers = 8;
UIScreen* s_Screens[kMaxScreens];
size_t s_ScreenCount = 0;
Observer s_Observers[kMaxObservers];
size_t s_ObserverCount = 0;

void SetPixelSize(UIScreen& screen, int32_t width, int32_t height, double scale)
{
    screen.scale = scale;
    screen.nativeScale = scale;
    screen.boundsWidth = width / scale;
    screen.boundsHeight = height / scale;
    screen.preferredModeWidth = width;
    screen.preferredModeHeight = height;
}

// Observers may add or remove observers while notified: walk a copy.
void NotifyObservers(UIScreen* screen, UIScreen::Notice Observer::*notice)
{
    Observer observers[kMaxObservers];
    const size_t count = s_ObserverCount;
    for (size_t i = 0; i < count; ++i)
        observers[i] = s_Observers[i];
    for (size_t i = 0; i < count; ++i)
    {
        if (observers[i].*notice != nullptr)
            (observers[i].*notice)(screen, observers[i].observer);
    }
}
} // namespace

UIScreen* UIScreen::MainScreen()
{
    static UIScreen* s_Main = nullptr;
    if (s_Main == nullptr)
    {
        const DeviceProfile& profile = GetDeviceProfile();
        s_Main = NewProcessLifetime<UIScreen>();
        SetPixelSize(*s_Main, profile.screenWidth, profile.screenHeight, profile.screenScale);
        s_Main->currentModeWidth = profile.screenWidth;
        s_Main->currentModeHeight = profile.screenHeight;
        s_Main->maximumFramesPerSecond = 60;
        for (size_t i = s_ScreenCount; i > 0; --i)
            s_Screens[i] = s_Screens[i - 1];
        s_Screens[0] = s_Main;
        ++s_ScreenCount;
    }
    return s_Main;
}

size_t UIScreen::GetScreenCount()
{
    MainScreen();
    return s_ScreenCount;
}

UIScreen* UIScreen::GetScreen(size_t index)
{
    MainScreen();
    return index < s_ScreenCount ? s_Screens[index] : nullptr;
}

UIScreen* UIScreen::Connect(int32_t pixelWidth, int32_t pixelHeight, double scale, int32_t maximumFramesPerSecond)
{
    MainScreen();
    if (s_ScreenCount == kMaxScreens || pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    UIScreen* screen = NewProcessLifetime<UIScreen>();
    SetPixelSize(*screen, pixelWidth, pixelHeight, scale > 0.0 ? scale : 1.0);
    screen->maximumFramesPerSecond = maximumFramesPerSecond;
    s_Screens[s_ScreenCount++] = screen;
    NotifyObservers(screen, &Observer::connected);
    return screen;
}

void UIScreen::Disconnect(UIScreen* screen)
{
    if (screen == nullptr || screen == MainScreen())
        return;
    size_t index = 0;
    while (index < s_ScreenCount && s_Screens[index] != screen)
        ++index;
    if (index == s_ScreenCount)
        return;
    NotifyObservers(screen, &Observer::disconnected);
    for (size_t i = index + 1; i < s_ScreenCount; ++i)
        s_Screens[i - 1] = s_Screens[i];
    --s_ScreenCount;
    DeleteProcessLifetime(screen);
}

void UIScreen::AddObserver(void* observer, Notice connected, Notice disconnected)
{
    if (s_ObserverCount < kMaxObservers)
        s_Observers[s_ObserverCount++] = Observer{observer, connected, disconnected};
}

void UIScreen::RemoveObserver(void* observer)
{
    size_t kept = 0;
    for (size_t i = 0; i < s_ObserverCount; ++i)
    {
        if (s_Observers[i].observer != observer)
            s_Observers[kept++] = s_Observers[i];
    }
    s_ObserverCount = kept;
}

namespace
{
CALayer* MakeLayer(int32_t kind)
{
    if (kind == kCALayerEAGL)
        return DAVOR_NEW(CAEAGLLayer, kMemDefault)();
    if (kind == kCALayerMetal)
        return DAVOR_NEW(CAMetalLayer, kMemDefault)();
    return DAVOR_NEW(CALayer, kMemDefault)();
}
} // namespace

UIView::UIView(int32_t layerKind) : m_Layer(MakeLayer(layerKind))
{
}

UIView::~UIView()
{
    DAVOR_DELETE(m_Layer, kMemDefault);
}

void UIView::SetBounds(double width, double height)
{
    m_BoundsWidth = width;
    m_BoundsHeight = height;
    m_Layer->boundsWidth = width;
    m_Layer->boundsHeight = height;
}

void UIView::SetContentScaleFactor(double scale)
{
    m_ContentScale = scale;
    m_Layer->contentsScale = scale;
}
