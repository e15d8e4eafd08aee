// The touch and view objects of the touch path, as the platform's event source hands them to the
// engine's touch table: a view is a rectangle of the window in points, a touch is one finger (or the
// mouse) with the readings of one callback. The identity stands for the touch object itself.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

struct UIKitView
{
    // Top-left corner in window points, and the size of the view's bounds in points.
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct UIKitTouch
{
    // Non-zero; the same value in every callback about the same finger.
    uint64_t identity = 0;
    const UIKitView* view = nullptr;
    int32_t phase = 0; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t type = 0;  // 0 direct, 1 indirect, 2 stylus
    int32_t tapCount = 1;
    double timestamp = 0.0; // seconds
    // Window points, origin at the top left.
    Vector2f location;
    Vector2f previousLocation;
    Vector2f preciseLocation;
    Vector2f precisePreviousLocation;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;

    Vector2f LocationInView(const UIKitView* v) const { return InView(location, v); }
    Vector2f PreviousLocationInView(const UIKitView* v) const { return InView(previousLocation, v); }
    Vector2f PreciseLocationInView(const UIKitView* v) const { return InView(preciseLocation, v); }
    Vector2f PrecisePreviousLocationInView(const UIKitView* v) const { return InView(precisePreviousLocation, v); }

private:
    static Vector2f InView(const Vector2f& p, const UIKitView* v)
    {
        Vector2f r = p;
        if (v != nullptr)
        {
            r.x -= v->originX;
            r.y -= v->originY;
        }
        return r;
    }
};
