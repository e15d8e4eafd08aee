#include "Platform/UIKit/UIKitViewHierarchy.h"

#include <algorithm>

UIKitViewNode::UIKitViewNode(const UIKitRect& frame)
{
    SetFrame(frame);
}

UIKitViewNode::~UIKitViewNode()
{
    RemoveFromSuperview();
    for (UIKitViewNode* child : m_Subviews)
        child->m_Superview = nullptr;
}

void UIKitViewNode::SetBounds(const UIKitRect& bounds)
{
    if (!(bounds.size == m_Bounds.size))
        m_NeedsLayout = true;
    m_Bounds = bounds;
}

void UIKitViewNode::SetFrame(const UIKitRect& frame)
{
    UIKitRect bounds = m_Bounds;
    bounds.size = frame.size;
    SetBounds(bounds);
    m_Center = UIKitPoint{frame.origin.x + frame.size.width * 0.5, frame.origin.y + frame.size.height * 0.5};
}

void UIKitViewNode::AddSubview(UIKitViewNode* view)
{
    if (view == nullptr || view == this)
        return;
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
    m_NeedsLayout = true;
}

void UIKitViewNode::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    dynamic_array<UIKitViewNode*>& siblings = m_Superview->m_Subviews;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end())
        siblings.erase(found);
    m_Superview = nullptr;
}

void UIKitViewNode::BringSubviewToFront(UIKitViewNode* view)
{
    auto found = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (found == m_Subviews.end())
        return;
    m_Subviews.erase(found);
    m_Subviews.push_back(view);
}

UIKitWindow* UIKitViewNode::GetWindow()
{
    UIKitViewNode* node = this;
    while (node->m_Superview != nullptr)
        node = node->m_Superview;
    return dynamic_cast<UIKitWindow*>(node);
}

void UIKitViewNode::LayoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        m_NeedsLayout = false;
        LayoutSubviews();
    }
    dynamic_array<UIKitViewNode*> children(m_Subviews, kMemTempAlloc);
    for (UIKitViewNode* child : children)
        child->LayoutIfNeeded();
}

void UIKitViewNode::LayoutSubviews()
{
    // Flexible width and height (mask 18): a subview fills its superview.
    for (UIKitViewNode* child : m_Subviews)
    {
        if ((child->m_AutoresizingMask & 18u) == 18u)
        {
            UIKitRect bounds = child->m_Bounds;
            bounds.size = m_Bounds.size;
            child->SetBounds(bounds);
            child->m_Center = UIKitPoint{m_Bounds.size.width * 0.5, m_Bounds.size.height * 0.5};
        }
    }
}

void UIKitWindow::SetRootViewController(UIKitViewController* controller)
{
    if (controller == m_RootViewController)
        return;
    UIKitViewController* old = m_RootViewController;
    if (old != nullptr)
    {
        old->ViewWillDisappear(false);
        if (old->GetView() != nullptr && old->GetView()->GetSuperview() == this)
            old->GetView()->RemoveFromSuperview();
        old->ViewDidDisappear(false);
    }
    m_RootViewController = controller;
    if (controller == nullptr)
        return;
    controller->ViewWillAppear(false);
    if (UIKitViewNode* view = controller->GetView())
    {
        AddSubview(view);
        view->SetFrame(UIKitRect{UIKitPoint{}, m_Bounds.size});
    }
    controller->ViewDidAppear(false);
}

void UIKitWindow::MakeKeyAndVisible()
{
    m_Key = true;
    m_Hidden = false;
}

void UIKitWindow::LayoutSubviews()
{
    if (m_RootViewController != nullptr)
        m_RootViewController->ViewWillLayoutSubviews();
    UIKitViewNode::LayoutSubviews();
    if (m_RootViewController != nullptr)
        m_RootViewController->ViewDidLayoutSubviews();
}
