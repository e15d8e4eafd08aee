// Screens, windows and views as far as the display code needs them: each screen's size in points,
// its scale and frame rate, the connected list with connect/disconnect notices, and windows and
// views that hold a layer. The main screen follows the device profile (DeviceFacts.h).
#pragma once

#include <cstdint>

#include <cstddef>

class CALayer;
struct SDL_Window;

class UIScreen
{
public:
    using Notice = void (*)(UIScreen* screen, void* observer);

    // The device's own screen: the profile's portrait pixels at its scale.
    static UIScreen* MainScreen();
    // Connected screens, the main screen first.
    static size_t GetScreenCount();
    static UIScreen* GetScreen(size_t index);

    // An external screen is plugged in (posts the connect notice) or taken away (posts the
    // disconnect notice, then the screen is gone). At most 16 screens: Connect answers null beyond.
    static UIScreen* Connect(int32_t pixelWidth, int32_t pixelHeight, double scale,
                             int32_t maximumFramesPerSecond = 60);
    static void Disconnect(UIScreen* screen);

    static void AddObserver(void* observer, Notice connected, Notice disconnected);
    static void RemoveObserver(void* observer);

    // Size in points and the scale from points to pixels.
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
    double scale = 1.0;
    double nativeScale = 1.0;
    // Pixel size of the preferred and the current mode.
    int32_t preferredModeWidth = 0;
    int32_t preferredModeHeight = 0;
    int32_t currentModeWidth = 0;
    int32_t currentModeHeight = 0;
    // 0 scale, 1 inset bounds, 2 none.
    int32_t overscanCompensation = 0;
    // 0 when the screen does not report a maximum rate.
    int32_t maximumFramesPerSecond = 60;

    // Made only by MainScreen and Connect.
    UIScreen() = default;
};

class UIView
{
public:
    // A view backed by a layer of the kind (a GL layer, a Metal layer or a plain one), owned by the view.
    explicit UIView(int32_t layerKind = 0);
    ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CALayer* GetLayer() const { return m_Layer; }
    // Points; the layer follows.
    void SetBounds(double width, double height);
    double GetBoundsWidth() const { return m_BoundsWidth; }
    double GetBoundsHeight() const { return m_BoundsHeight; }
    // Pixels per point; the layer's content scale follows.
    void SetContentScaleFactor(double scale);
    double GetContentScaleFactor() const { return m_ContentScale; }

private:
    CALayer* m_Layer;
    double m_BoundsWidth = 0.0;
    double m_BoundsHeight = 0.0;
    double m_ContentScale = 1.0;
};

class UIWindow
{
public:
    UIWindow(double boundsWidth, double boundsHeight) : boundsWidth(boundsWidth), boundsHeight(boundsHeight) {}

    double boundsWidth;
    double boundsHeight;
    UIScreen* screen = nullptr;
    bool hidden = true;
    UIView* rootView = nullptr;
    // The SDL window the contents are shown in, or null (offscreen).
    SDL_Window* nativeWindow = nullptr;
};
