#include "Platform/AVKit/GestureRecognizer.h"

#include <algorithm>
#include <vector>

#include "Platform/UIKit/UIKitViewHierarchy.h"

namespace
{
std::vector<UIGestureRecognizer*>* s_Recognizers = nullptr;

std::vector<UIGestureRecognizer*>& Recognizers()
{
    if (s_Recognizers == nullptr)
        s_Recognizers = new std::vector<UIGestureRecognizer*>();
    return *s_Recognizers;
}

bool IsInside(UIKitViewNode* view, UIKitViewNode* container)
{
    for (UIKitViewNode* node = view; node != nullptr; node = node->GetSuperview())
    {
        if (node == container)
            return true;
    }
    return false;
}

// Recognizers may go away (or be added) while one of them acts: deliver to a copy, skipping gone ones.
template <typename Deliver>
void DeliverTouch(UIKitViewNode* view, Deliver deliver)
{
    if (view == nullptr)
        return;
    std::vector<UIGestureRecognizer*> hearing;
    for (UIGestureRecognizer* recognizer : Recognizers())
    {
        if (IsInside(view, recognizer->GetView()))
            hearing.push_back(recognizer);
    }
    for (UIGestureRecognizer* recognizer : hearing)
    {
        std::vector<UIGestureRecognizer*>& current = Recognizers();
        if (std::find(current.begin(), current.end(), recognizer) == current.end())
            continue;
        UIGestureRecognizerDelegate* delegate = recognizer->GetDelegate();
        if (delegate != nullptr && !delegate->GestureRecognizerShouldReceiveTouch(recognizer))
            continue;
        deliver(recognizer);
    }
}
} // namespace

UIGestureRecognizer::~UIGestureRecognizer()
{
    RemoveFromView(this);
}

void UIGestureRecognizer::SetState(UIGestureRecognizerState state)
{
    m_State = state;
    if ((state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
         state == UIGestureRecognizerStateEnded) &&
        m_Action != nullptr)
        m_Action(m_Target, this);
}

void UIGestureRecognizer::AddToView(UIKitViewNode* view, UIGestureRecognizer* recognizer)
{
    if (recognizer == nullptr || view == nullptr)
        return;
    RemoveFromView(recognizer);
    recognizer->m_View = view;
    Recognizers().push_back(recognizer);
}

void UIGestureRecognizer::RemoveFromView(UIGestureRecognizer* recognizer)
{
    std::vector<UIGestureRecognizer*>& recognizers = Recognizers();
    recognizers.erase(std::remove(recognizers.begin(), recognizers.end(), recognizer), recognizers.end());
    recognizer->m_View = nullptr;
}

void GestureRecognizersTouchesBegan(UIKitViewNode* view)
{
    DeliverTouch(view, [](UIGestureRecognizer* recognizer) { recognizer->TouchesBegan(); });
}

void GestureRecognizersTouchesEnded(UIKitViewNode* view)
{
    DeliverTouch(view, [](UIGestureRecognizer* recognizer) {
        recognizer->TouchesEnded();
        // Ready for the next touch.
        recognizer->SetState(UIGestureRecognizerStatePossible);
    });
}

size_t GestureRecognizerCount()
{
    return Recognizers().size();
}
