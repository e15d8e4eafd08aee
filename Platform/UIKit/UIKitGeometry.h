// Points, sizes, rectangles and 2D affine transforms of the view layer, in points (doubles).
#pragma once

#include <cmath>

struct UIKitPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct UIKitSize
{
    double width = 0.0;
    double height = 0.0;
    bool operator==(const UIKitSize& other) const { return width == other.width && height == other.height; }
};

struct UIKitRect
{
    UIKitPoint origin;
    UIKitSize size;
};

// [a b 0; c d 0; tx ty 1]: a point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct AffineTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform Identity() { return AffineTransform(); }
    static AffineTransform Rotation(double angle)
    {
        AffineTransform t;
        t.a = std::cos(angle);
        t.b = std::sin(angle);
        t.c = -t.b;
        t.d = t.a;
        return t;
    }
    // First this, then other.
    AffineTransform Concat(const AffineTransform& o) const
    {
        AffineTransform r;
        r.a = a * o.a + b * o.c;
        r.b = a * o.b + b * o.d;
        r.c = c * o.a + d * o.c;
        r.d = c * o.b + d * o.d;
        r.tx = tx * o.a + ty * o.c + o.tx;
        r.ty = tx * o.b + ty * o.d + o.ty;
        return r;
    }
    // A singular transform is returned unchanged.
    AffineTransform Invert() const
    {
        double det = a * d - b * c;
        if (det == 0.0)
            return *this;
        AffineTransform r;
        r.a = d / det;
        r.b = -b / det;
        r.c = -c / det;
        r.d = a / det;
        r.tx = (c * ty - d * tx) / det;
        r.ty = (b * tx - a * ty) / det;
        return r;
    }
};
