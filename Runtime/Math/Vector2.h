// Two-component float vector: screen positions, texture coordinates, 2D directions.
#pragma once

#include "Runtime/Math/FloatConversion.h"

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    constexpr Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    constexpr Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    constexpr Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    constexpr bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2f& v) const { return !(*this == v); }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};
inline constexpr Vector2f Vector2f::xAxis{1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis{0.0f, 1.0f};

inline constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline constexpr Vector2f operator-(const Vector2f& a) { return Vector2f(-a.x, -a.y); }
inline constexpr Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline constexpr Vector2f operator*(float s, const Vector2f& a) { return Vector2f(a.x * s, a.y * s); }
inline constexpr Vector2f operator/(const Vector2f& a, float s) { return Vector2f(a.x / s, a.y / s); }

inline constexpr float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline constexpr float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }
inline constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline constexpr Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return from + (to - from) * t; }
inline Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmin(a.x, b.x), std::fmin(a.y, b.y)); }
inline Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(std::fmax(a.x, b.x), std::fmax(a.y, b.y)); }

inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = kDefaultCompareEpsilon)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon);
}
