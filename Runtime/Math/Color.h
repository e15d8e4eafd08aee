// Float RGBA colour (r, g, b, a), the engine's colour for lighting, materials and tinting.
// Values are not clamped; the 8-bit form is ColorRGBA32 (Runtime/Math/Color32.h).
#pragma once

#include "Runtime/Math/FloatConversion.h"

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    float* GetPtr() { return &r; }
    const float* GetPtr() const { return &r; }
    constexpr void Set(float inR, float inG, float inB, float inA) { r = inR; g = inG; b = inB; a = inA; }

    constexpr ColorRGBAf& operator+=(const ColorRGBAf& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    constexpr ColorRGBAf& operator*=(const ColorRGBAf& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    constexpr ColorRGBAf& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }

    constexpr bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // Rec. 601 luma weights.
    constexpr float GreyScaleValue() const { return r * 0.299f + g * 0.587f + b * 0.114f; }

    static constexpr ColorRGBAf white() { return ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr ColorRGBAf black() { return ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr ColorRGBAf clear() { return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f); }
};

inline constexpr ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
inline constexpr ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
inline constexpr ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y) { return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
inline constexpr ColorRGBAf operator*(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r * s, x.g * s, x.b * s, x.a * s); }
inline constexpr ColorRGBAf operator*(float s, const ColorRGBAf& x) { return x * s; }
inline constexpr ColorRGBAf operator/(const ColorRGBAf& x, float s) { return ColorRGBAf(x.r / s, x.g / s, x.b / s, x.a / s); }

inline constexpr ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t) { return from + (to - from) * t; }

inline bool CompareApproximately(const ColorRGBAf& x, const ColorRGBAf& y, float epsilon = kDefaultCompareEpsilon)
{
    return CompareApproximately(x.r, y.r, epsilon) && CompareApproximately(x.g, y.g, epsilon) &&
           CompareApproximately(x.b, y.b, epsilon) && CompareApproximately(x.a, y.a, epsilon);
}
