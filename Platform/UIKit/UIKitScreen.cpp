#include "Platform/UIKit/UIKitScreen.h"

#include "Platform/UIKit/UIScreen.h"

UIKitScreen& UIKitScreen::Main()
{
    static UIKitScreen s_Screen;
    s_Screen.EnsureConfigured();
    return s_Screen;
}

void UIKitScreen::EnsureConfigured()
{
    if (m_Configured)
        return;
    const UIScreen* main = UIScreen::MainScreen();
    Configure(main->boundsWidth, main->boundsHeight, main->scale > 0.0 ? main->scale : 1.0);
}

void UIKitScreen::Configure(double portraitWidth, double portraitHeight, double scale)
{
    m_Configured = true;
    m_PortraitWidth = portraitWidth;
    m_PortraitHeight = portraitHeight;
    m_Scale = scale;
}

UIKitRect UIKitScreen::GetBounds() const
{
    UIKitRect bounds;
    bool landscape = m_InterfaceOrientation == 3 || m_InterfaceOrientation == 4;
    bounds.size.width = landscape ? m_PortraitHeight : m_PortraitWidth;
    bounds.size.height = landscape ? m_PortraitWidth : m_PortraitHeight;
    return bounds;
}

UIKitPoint UIKitScreen::ConvertToFixedCoordinateSpace(const UIKitPoint& p) const
{
    // The turned space's origin is the top left corner as the user holds the device.
    double w = m_PortraitWidth, h = m_PortraitHeight;
    switch (m_InterfaceOrientation)
    {
        case 2: return UIKitPoint{w - p.x, h - p.y};
        case 3: return UIKitPoint{w - p.y, p.x};
        case 4: return UIKitPoint{p.y, h - p.x};
        default: return p;
    }
}
