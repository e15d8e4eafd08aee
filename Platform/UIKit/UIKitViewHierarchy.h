// Views, view controllers and the window, as far as the shell builds its screen from them: a tree
// of views with bounds, centre, transform, scale and layout; controllers that own a view, answer
// the orientations they support and hear when they appear and disappear; and the window whose
// root controller's view fills it. Nothing is drawn here: drawing goes through the rendering
// surfaces.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitGeometry.h"
#include "Runtime/Utilities/dynamic_array.h"

class UIKitWindow;

class UIKitViewNode
{
public:
    UIKitViewNode() = default;
    explicit UIKitViewNode(const UIKitRect& frame);
    virtual ~UIKitViewNode();
    UIKitViewNode(const UIKitViewNode&) = delete;
    UIKitViewNode& operator=(const UIKitViewNode&) = delete;

    const UIKitRect& GetBounds() const { return m_Bounds; }
    void SetBounds(const UIKitRect& bounds);
    UIKitPoint GetCenter() const { return m_Center; }
    void SetCenter(const UIKitPoint& center) { m_Center = center; }
    // Sets the bounds' size and the centre from a frame rectangle in the superview.
    void SetFrame(const UIKitRect& frame);
    const AffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    uint32_t GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    void AddSubview(UIKitViewNode* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIKitViewNode* view);
    UIKitViewNode* GetSuperview() const { return m_Superview; }
    const dynamic_array<UIKitViewNode*>& GetSubviews() const { return m_Subviews; }
    // The window this view is in, through its superviews; null when not in one.
    UIKitWindow* GetWindow();

    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    // Lays out this view when needed, then its subviews.
    void LayoutIfNeeded();
    virtual void LayoutSubviews();
    // Subviews that follow their superview's layout answer true and lay themselves out.
    virtual bool OnUpdateViewLayout() { return false; }

protected:
    UIKitRect m_Bounds;
    UIKitPoint m_Center;
    AffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    uint32_t m_AutoresizingMask = 0;
    bool m_Hidden = false;
    bool m_NeedsLayout = true;
    UIKitViewNode* m_Superview = nullptr;
    dynamic_array<UIKitViewNode*> m_Subviews;
};

class UIKitViewController
{
public:
    virtual ~UIKitViewController() = default;

    UIKitViewNode* GetView() const { return m_View; }
    void SetView(UIKitViewNode* view) { m_View = view; }

    virtual uint32_t SupportedInterfaceOrientations() { return 30; }
    virtual bool ShouldAutorotate() { return true; }
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    // A rotation of the interface to the given size; `rotation` is the turn that takes the old
    // orientation to the new one (identity when there is none).
    virtual void ViewWillTransitionToSize(const UIKitSize& /*size*/, const AffineTransform* /*rotation*/) {}

private:
    UIKitViewNode* m_View = nullptr;
};

class UIKitWindow : public UIKitViewNode
{
public:
    explicit UIKitWindow(const UIKitRect& frame) : UIKitViewNode(frame) {}

    UIKitViewController* GetRootViewController() const { return m_RootViewController; }
    // The old root's view leaves the window and the new one's view fills it; each controller
    // hears of its appearance.
    void SetRootViewController(UIKitViewController* controller);
    void MakeKeyAndVisible();
    bool IsKeyWindow() const { return m_Key; }
    void LayoutSubviews() override;

private:
    UIKitViewController* m_RootViewController = nullptr;
    bool m_Key = false;
};
