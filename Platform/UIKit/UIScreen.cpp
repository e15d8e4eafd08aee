#include "Platform/UIKit/UIScreen.h"

#include "Platform/QuartzCore/CALayer.h"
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

dynamic_array<UIScreen*>& ScreenList()
{
    static dynamic_array<UIScreen*> s_Screens;
    return s_Screens;
}

dynamic_array<Observer>& Observers()
{
    static dynamic_array<Observer> s_Observers;
    return s_Observers;
}

void SetPixelSize(UIScreen& screen, int32_t width, int32_t height, double scale)
{
    screen.scale = scale;
    screen.nativeScale = scale;
    screen.boundsWidth = width / scale;
    screen.boundsHeight = height / scale;
    screen.preferredModeWidth = width;
    screen.preferredModeHeight = height;
}
} // namespace

UIScreen* UIScreen::MainScreen()
{
    static UIScreen* s_Main = nullptr;
    if (s_Main == nullptr)
    {
        const DeviceProfile& profile = GetDeviceProfile();
        s_Main = DAVOR_NEW(UIScreen, kMemDefault)();
        SetPixelSize(*s_Main, profile.screenWidth, profile.screenHeight, profile.screenScale);
        s_Main->currentModeWidth = profile.screenWidth;
        s_Main->currentModeHeight = profile.screenHeight;
        s_Main->maximumFramesPerSecond = 60;
        ScreenList().insert(ScreenList().begin(), s_Main);
    }
    return s_Main;
}

const dynamic_array<UIScreen*>& UIScreen::Screens()
{
    MainScreen();
    return ScreenList();
}

UIScreen* UIScreen::Connect(int32_t pixelWidth, int32_t pixelHeight, double scale, int32_t maximumFramesPerSecond)
{
    MainScreen();
    UIScreen* screen = DAVOR_NEW(UIScreen, kMemDefault)();
    SetPixelSize(*screen, pixelWidth, pixelHeight, scale > 0.0 ? scale : 1.0);
    screen->maximumFramesPerSecond = maximumFramesPerSecond;
    ScreenList().push_back(screen);
    // Observers may add or remove observers while notified: walk a copy.
    dynamic_array<Observer> observers = Observers();
    for (const Observer& observer : observers)
    {
        if (observer.connected != nullptr)
            observer.connected(screen, observer.observer);
    }
    return screen;
}

void UIScreen::Disconnect(UIScreen* screen)
{
    if (screen == nullptr || screen == MainScreen())
        return;
    dynamic_array<UIScreen*>& screens = ScreenList();
    UIScreen** found = nullptr;
    for (UIScreen*& entry : screens)
    {
        if (entry == screen)
            found = &entry;
    }
    if (found == nullptr)
        return;
    dynamic_array<Observer> observers = Observers();
    for (const Observer& observer : observers)
    {
        if (observer.disconnected != nullptr)
            observer.disconnected(screen, observer.observer);
    }
    screens.erase(found);
    DAVOR_DELETE(screen, kMemDefault);
}

void UIScreen::AddObserver(void* observer, Notice connected, Notice disconnected)
{
    Observers().push_back(Observer{observer, connected, disconnected});
}

void UIScreen::RemoveObserver(void* observer)
{
    dynamic_array<Observer>& observers = Observers();
    for (size_t i = observers.size(); i > 0; --i)
    {
        if (observers[i - 1].observer == observer)
            observers.erase(observers.begin() + (i - 1));
    }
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

UIView::UIView(int32_t layerKind)
    : m_Layer(MakeLayer(layerKind))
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
