#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "Platform/UIKit/UIKitScreen.h"
#include "Platform/UIKit/UIKitViewHierarchy.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr double kZeroThreshold = 1.1920929e-7;
constexpr double kPi = 3.14159265358979323846;
} // namespace

int32_t OrientationFromFixedOrigin(const UIKitPoint& origin)
{
    bool xZero = std::fabs(origin.x) < kZeroThreshold;
    bool yZero = std::fabs(origin.y) < kZeroThreshold;
    if (xZero && yZero)
        return 1;
    if (xZero)
        return 4;
    if (yZero)
        return 3;
    return 2;
}

int32_t ViewControllerOrientation(UIKitViewController* controller)
{
    UIKitViewNode* view = controller != nullptr ? controller->GetView() : nullptr;
    if (view == nullptr || view->GetWindow() == nullptr)
        return 1;
    return OrientationFromFixedOrigin(UIKitScreen::Main().ConvertToFixedCoordinateSpace(UIKitPoint{0.0, 0.0}));
}

AffineTransform RotationForOrientation(int32_t orientation)
{
    switch (orientation)
    {
        case 2: return AffineTransform::Rotation(kPi);
        case 3: return AffineTransform::Rotation(kPi / 2.0);
        case 4: return AffineTransform::Rotation(-kPi / 2.0);
        default: return AffineTransform::Identity();
    }
}

AffineTransform RotationBetweenOrientations(int32_t from, int32_t to)
{
    return RotationForOrientation(from).Invert().Concat(RotationForOrientation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const AffineTransform& transform)
{
    // std::round takes halves away from zero.
    int32_t degrees = static_cast<int32_t>(std::round(std::atan2(transform.b, transform.a) * 57.29577951308232));
    if (degrees == 0)
        return orientation;
    AssertMsg(degrees == 0 || degrees == 90 || degrees == -90 || degrees == 180 || degrees == -180,
              "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    static const int32_t kHalfTurn[] = {2, 1, 4, 3};
    static const int32_t kQuarter[] = {3, 4, 2, 1};
    static const int32_t kMinusQuarter[] = {4, 3, 1, 2};
    if (orientation < 1 || orientation > 4)
    {
        printf("rotation unhandled: %d\n", degrees);
        return orientation;
    }
    if (degrees == 180 || degrees == -180)
        return kHalfTurn[orientation - 1];
    if (degrees == 90)
        return kQuarter[orientation - 1];
    if (degrees == -90)
        return kMinusQuarter[orientation - 1];
    return orientation;
}

void ApplyOrientationToView(UIKitViewController* controller, UIKitViewNode* view, int32_t orientation)
{
    if (view == nullptr)
        return;
    AffineTransform t = RotationBetweenOrientations(NormalizeOrientation(ViewControllerOrientation(controller)), orientation);
    double w = view->GetBounds().size.width;
    double h = view->GetBounds().size.height;
    AffineTransform u = view->GetTransform().Invert().Concat(t);
    view->SetTransform(t);
    UIKitRect bounds;
    bounds.size.width = std::fabs(w * u.a + h * u.c);
    bounds.size.height = std::fabs(w * u.b + h * u.d);
    view->SetBounds(bounds);
}
