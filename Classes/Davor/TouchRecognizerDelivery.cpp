#include "Classes/Davor/TouchRecognizerDelivery.h"

#include "Platform/AVKit/GestureRecognizer.h"
#include "Platform/AVKit/ViewControllerPresentation.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"

void DeliverTouchToRecognizers(UIKitViewController* root, bool began)
{
    UIKitViewController* top = root != nullptr ? TopMostViewController(root) : nullptr;
    UIKitViewNode* view = top != nullptr ? top->GetView() : nullptr;
    if (view == nullptr)
        return;
    if (began)
        GestureRecognizersTouchesBegan(view);
    else
        GestureRecognizersTouchesEnded(view);
}
