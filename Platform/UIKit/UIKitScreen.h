// The main screen as the view layer sees it: bounds in points, scale, maximum refresh rate, and the
// interface orientation its coordinate space is currently turned to. The portrait size and scale
// are the display code's main screen (UIScreen.h, from the device profile).
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitGeometry.h"

class UIKitScreen
{
public:
    static UIKitScreen& Main();

    // Portrait size in points and the scale: from the device profile unless set.
    void Configure(double portraitWidth, double portraitHeight, double scale);
    // Bounds follow the interface orientation: landscape swaps width and height.
    UIKitRect GetBounds() const;
    double GetScale() const { return m_Scale; }
    double GetNativeScale() const { return m_Scale; }
    int32_t GetMaximumFramesPerSecond() const { return 60; }

    // The orientation of the interface (1 to 4); the coordinate space turns with it.
    void SetInterfaceOrientation(int32_t orientation) { m_InterfaceOrientation = orientation; }
    int32_t GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    // A point of the turned coordinate space in the fixed (portrait, origin top left) space.
    UIKitPoint ConvertToFixedCoordinateSpace(const UIKitPoint& point) const;

private:
    bool m_Configured = false;
    double m_PortraitWidth = 0.0;
    double m_PortraitHeight = 0.0;
    double m_Scale = 1.0;
    int32_t m_InterfaceOrientation = 1;
    void EnsureConfigured();
};
