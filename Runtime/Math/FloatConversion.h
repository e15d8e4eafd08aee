// Scalar float helpers shared by all math code: angle conversion, interpolation, clamping,
// tolerant comparison and float-to-int rounding. Header-only; no state.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kHalfPI = kPI * 0.5f;
constexpr float kTwoPI = kPI * 2.0f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
// Largest relative error tolerated by the approximate comparisons unless a caller says otherwise.
constexpr float kDefaultCompareEpsilon = 1e-6f;

inline constexpr float Deg2Rad(float degrees) { return degrees * kDeg2Rad; }
inline constexpr float Rad2Deg(float radians) { return radians * kRad2Deg; }

inline float Abs(float v) { return std::fabs(v); }
inline double Abs(double v) { return std::fabs(v); }
inline int Abs(int v) { return v < 0 ? -v : v; }

inline constexpr float Sqr(float v) { return v * v; }

// -1 for negative values, +1 otherwise (zero counts as positive).
inline constexpr float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

template <typename T>
inline constexpr T Clamp(T value, T lo, T hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

inline constexpr float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

inline constexpr float Lerp(float from, float to, float t) { return from + (to - from) * t; }

// Where value lies between from and to, as a fraction; 0 when the range is empty.
inline constexpr float InverseLerp(float from, float to, float value)
{
    return from == to ? 0.0f : (value - from) / (to - from);
}

inline bool CompareApproximately(float a, float b, float epsilon = kDefaultCompareEpsilon)
{
    return std::fabs(a - b) <= epsilon;
}

inline bool IsNAN(float v) { return std::isnan(v); }
inline bool IsFinite(float v) { return std::isfinite(v); }

inline int FloorfToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilfToInt(float v) { return static_cast<int>(std::ceil(v)); }
// Halves round up (towards +infinity), as the engine's pixel snapping expects.
inline int RoundfToInt(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Rounds a value in 0..1 to 0..255 with clamping, the rule of the 8-bit colour channels.
inline constexpr uint8_t NormalizedToByte(float v)
{
    return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f);
}
inline constexpr float ByteToNormalized(uint8_t v) { return static_cast<float>(v) / 255.0f; }

inline uint32_t FloatAsBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

inline float BitsAsFloat(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}
