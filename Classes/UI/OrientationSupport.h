// Orientation arithmetic shared by the game view's controllers and the launch screen: interface
// orientations 1 portrait, 2 upside down, 3 landscape right, 4 landscape left (0 none), the
// rotations between them, and the orientation a view controller is shown in.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitGeometry.h"

class UIKitViewController;
class UIKitViewNode;

inline int32_t NormalizeOrientation(int32_t orientation)
{
    return orientation <= 4 ? orientation : 1;
}

// The orientation the controller's window's screen is turned to, read from where the turned
// space's origin lies in the fixed space; 1 for a controller without a view in a window.
int32_t ViewControllerOrientation(UIKitViewController* controller);
// The same rule on a point of the fixed space.
int32_t OrientationFromFixedOrigin(const UIKitPoint& origin);

AffineTransform RotationForOrientation(int32_t orientation);
AffineTransform RotationBetweenOrientations(int32_t from, int32_t to);
// The orientation reached by turning the interface by the transform's angle (a multiple of 90
// degrees); 0 degrees keeps it.
int32_t OrientationAfterTransform(int32_t orientation, const AffineTransform& transform);
// Turns the view so that it shows `orientation` while its controller is in its own orientation.
void ApplyOrientationToView(UIKitViewController* controller, UIKitViewNode* view, int32_t orientation);
