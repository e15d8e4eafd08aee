#include "Platform/AVKit/ViewControllerPresentation.h"

#include <vector>

#include "Platform/UIKit/UIKitViewHierarchy.h"

namespace
{
struct Presentation
{
    UIKitViewController* presenting;
    UIKitViewController* presented;
};

struct Transitioning
{
    UIKitViewController* controller;
    UIViewControllerTransitioningDelegate* delegate;
};

// Few records at a time; kept for the process (no allocation before use).
std::vector<Presentation>* s_Presentations = nullptr;
std::vector<Transitioning>* s_Delegates = nullptr;
const UIKitViewController* s_BeingPresented = nullptr;
const UIKitViewController* s_BeingDismissed = nullptr;

std::vector<Presentation>& Presentations()
{
    if (s_Presentations == nullptr)
        s_Presentations = new std::vector<Presentation>();
    return *s_Presentations;
}

std::vector<Transitioning>& Delegates()
{
    if (s_Delegates == nullptr)
        s_Delegates = new std::vector<Transitioning>();
    return *s_Delegates;
}

UIViewControllerTransitioningDelegate* DelegateOf(const UIKitViewController* controller)
{
    for (const Transitioning& entry : Delegates())
    {
        if (entry.controller == controller)
            return entry.delegate;
    }
    return nullptr;
}
} // namespace

UIKitViewController* GetPresentedViewController(const UIKitViewController* presenting)
{
    for (const Presentation& entry : Presentations())
    {
        if (entry.presenting == presenting)
            return entry.presented;
    }
    return nullptr;
}

UIKitViewController* GetPresentingViewController(const UIKitViewController* presented)
{
    for (const Presentation& entry : Presentations())
    {
        if (entry.presented == presented)
            return entry.presenting;
    }
    return nullptr;
}

bool PresentViewController(UIKitViewController* presenting, UIKitViewController* presented, bool)
{
    if (presenting == nullptr || presented == nullptr || presenting == presented ||
        GetPresentedViewController(presenting) != nullptr || GetPresentingViewController(presented) != nullptr)
        return false;
    s_BeingPresented = presented;
    presented->ViewWillAppear(false);
    Presentations().push_back(Presentation{presenting, presented});
    presented->ViewDidAppear(false);
    s_BeingPresented = nullptr;
    return true;
}

bool DismissViewController(UIKitViewController* presented, bool animated)
{
    if (GetPresentingViewController(presented) == nullptr)
        return false;
    // What it presents goes first.
    if (UIKitViewController* above = GetPresentedViewController(presented))
        DismissViewController(above, animated);
    s_BeingDismissed = presented;
    if (UIViewControllerTransitioningDelegate* delegate = DelegateOf(presented))
        delegate->AnimationControllerForDismissedController(presented);
    // The delegate may have dismissed it already.
    if (GetPresentingViewController(presented) != nullptr)
    {
        presented->ViewWillDisappear(false);
        std::vector<Presentation>& presentations = Presentations();
        for (size_t i = 0; i < presentations.size(); ++i)
        {
            if (presentations[i].presented == presented)
            {
                presentations.erase(presentations.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        presented->ViewDidDisappear(false);
    }
    s_BeingDismissed = nullptr;
    return true;
}

bool IsBeingPresented(const UIKitViewController* controller)
{
    return controller != nullptr && controller == s_BeingPresented;
}

bool IsBeingDismissed(const UIKitViewController* controller)
{
    return controller != nullptr && controller == s_BeingDismissed;
}

void SetTransitioningDelegate(UIKitViewController* controller, UIViewControllerTransitioningDelegate* delegate)
{
    std::vector<Transitioning>& delegates = Delegates();
    for (size_t i = 0; i < delegates.size(); ++i)
    {
        if (delegates[i].controller == controller)
        {
            delegates.erase(delegates.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (controller != nullptr && delegate != nullptr)
        delegates.push_back(Transitioning{controller, delegate});
}

UIKitViewController* TopMostViewController(UIKitViewController* root)
{
    UIKitViewController* top = root;
    while (top != nullptr)
    {
        UIKitViewController* next = GetPresentedViewController(top);
        if (next == nullptr)
            break;
        top = next;
    }
    return top;
}

void ResetViewControllerPresentations()
{
    if (s_Presentations != nullptr)
        s_Presentations->clear();
    if (s_Delegates != nullptr)
        s_Delegates->clear();
}
