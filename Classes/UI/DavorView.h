// The game view: the rendering surface's view. It reports its pixel size, safe area and content
// orientation to the engine, follows interface rotations, and recreates the main display's
// rendering surface when its size or the engine's surface wishes change.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitTouch.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"

// The view class whose backing layer matches the rendering API.
class DavorRenderingView : public UIKitViewNode
{
public:
    using UIKitViewNode::UIKitViewNode;
    // "CAEAGLLayer" for OpenGL ES (2, 3), "CAMetalLayer" for Metal (4); null before
    // InitializeForAPI or for any other API.
    static const char* LayerClass();
    // The layer kind of the display code's view record that matches LayerClass.
    static int32_t LayerKind();
    static void InitializeForAPI(int32_t api);
};

class DavorView : public DavorRenderingView
{
public:
    // Main screen bounds and scale.
    static DavorView* CreateFromMainScreen();
    DavorView(const UIKitRect& frame, double scale);

    int32_t GetContentOrientation() const { return m_CurOrientation; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }
    bool IsRotating() const { return m_ViewIsRotating; }
    UIKitSize GetSurfaceSize() const { return m_SurfaceSize; }
    // The rectangle the touch path reads.
    const UIKitView* GetTouchArea() const { return &m_TouchArea; }
    // The display code's record of this view: its layer backs the main display's surface.
    UIView* GetRenderView() const { return m_RenderView; }
    ~DavorView() override;

    void OnUpdateSurfaceSize(const UIKitSize& size);
    void UpdateSafeArea();
    void LayoutSubviews() override;

    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();

    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();
    void ProcessKeyboard();

    // Safe-area insets in points (zero on older systems); the platform sets them.
    struct Insets
    {
        double top, left, bottom, right;
    };
    void SetSafeAreaInsets(const Insets& insets);

private:
    int32_t m_CurOrientation = 0;
    bool m_ShouldRecreateView = false;
    bool m_ViewIsRotating = false;
    UIKitSize m_SurfaceSize;
    Insets m_SafeAreaInsets = {0, 0, 0, 0};
    UIKitView m_TouchArea;
    UIView* m_RenderView;
};
