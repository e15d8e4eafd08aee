// Uncached evaluation of one curve segment (Hermite, or Bezier where a tangent is weighted),
// shared by evaluation and editing. Private to the curve sources.
#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveValue.h"

namespace CurveSegment
{
// Cubic Hermite at u in 0..1 with slopes a, b already scaled by the segment length.
inline float Hermite(float u, float left, float right, float a, float b)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return left * (2.0f * u3 - 3.0f * u2 + 1.0f) + a * (u3 - 2.0f * u2 + u) + b * (u3 - u2) + right * (3.0f * u2 - 2.0f * u3);
}

// d/du of Hermite.
inline float HermiteDerivative(float u, float left, float right, float a, float b)
{
    const float u2 = u * u;
    return left * (6.0f * u2 - 6.0f * u) + a * (3.0f * u2 - 4.0f * u + 1.0f) + b * (3.0f * u2 - 2.0f * u) +
           right * (6.0f * u - 6.0f * u2);
}

inline float Bezier(float s, float p0, float p1, float p2, float p3)
{
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * s * r * r * p1 + 3.0f * s * s * r * p2 + s * s * s * p3;
}

template <class T>
inline bool IsWeighted(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    return (lhs.weightedMode & kWeightedModeOut) != 0 || (rhs.weightedMode & kWeightedModeIn) != 0;
}

// The weights a segment counts with: set ones as stored, others 1/3.
template <class T>
inline float OutWeight(const KeyframeTpl<T>& key, int component)
{
    return (key.weightedMode & kWeightedModeOut) != 0 ? CurveValue::Ptr(key.outWeight)[component] : kDefaultWeight;
}

template <class T>
inline float InWeight(const KeyframeTpl<T>& key, int component)
{
    return (key.weightedMode & kWeightedModeIn) != 0 ? CurveValue::Ptr(key.inWeight)[component] : kDefaultWeight;
}

template <class T>
T Evaluate(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const float dt = rhs.time - lhs.time;
    const float* lv = CurveValue::Ptr(lhs.value);
    const float* rv = CurveValue::Ptr(rhs.value);
    const float* lo = CurveValue::Ptr(lhs.outSlope);
    const float* ri = CurveValue::Ptr(rhs.inSlope);
    T result;
    float* out = CurveValue::Ptr(result);

    if (IsWeighted(lhs, rhs))
    {
        if (dt == 0.0f)
            return lhs.value;
        const float u = (t - lhs.time) / dt;
        for (int c = 0; c < n; ++c)
        {
            const float w1 = OutWeight(lhs, c);
            const float w2 = InWeight(rhs, c);
            const float p1 = lv[c] + dt * lo[c] * w1;
            const float p2 = rv[c] - dt * ri[c] * w2;
            const float s = SolveBezierParameter(u, w1, 1.0f - w2);
            out[c] = Bezier(s, lv[c], p1, p2, rv[c]);
        }
    }
    else
    {
        const float u = dt != 0.0f ? (t - lhs.time) / dt : 0.0f;
        for (int c = 0; c < n; ++c)
        {
            const float a = dt != 0.0f ? dt * lo[c] : 0.0f;
            const float b = dt != 0.0f ? dt * ri[c] : 0.0f;
            out[c] = Hermite(u, lv[c], rv[c], a, b);
        }
    }

    bool step[4];
    CurveValue::StepMask(lhs.outSlope, rhs.inSlope, step);
    for (int c = 0; c < n; ++c)
        if (step[c])
            out[c] = lv[c];
    return result;
}
} // namespace CurveSegment
