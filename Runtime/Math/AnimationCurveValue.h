// Component-wise access to the value types of animation curves, so that evaluation and
// editing are written once over floats. Private to the curve sources.
#pragma once

#include <cmath>
#include <limits>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <class T>
struct CurveValueTraits;

template <>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    // An infinite slope in one component steps the whole value (else only that component).
    static constexpr bool kStepWholeValue = false;
};

template <>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepWholeValue = false;
};

template <>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepWholeValue = true;
};

namespace CurveValue
{
template <class T>
inline float* Ptr(T& v)
{
    static_assert(sizeof(T) == sizeof(float) * CurveValueTraits<T>::kComponents, "curve values are packed floats");
    return reinterpret_cast<float*>(&v);
}

template <class T>
inline const float* Ptr(const T& v)
{
    static_assert(sizeof(T) == sizeof(float) * CurveValueTraits<T>::kComponents, "curve values are packed floats");
    return reinterpret_cast<const float*>(&v);
}

template <class T>
inline T Splat(float f)
{
    T v;
    float* p = Ptr(v);
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        p[i] = f;
    return v;
}

template <class T>
inline T Zero()
{
    return Splat<T>(0.0f);
}

template <class T>
inline bool AllFinite(const T& v)
{
    const float* p = Ptr(v);
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

inline bool IsPlusInfinity(float f)
{
    return f == std::numeric_limits<float>::infinity();
}

// Where a segment steps instead of blending: per component, or all components at once when
// any of them steps.
template <class T>
inline void StepMask(const T& leftOutSlope, const T& rightInSlope, bool mask[4])
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const float* a = Ptr(leftOutSlope);
    const float* b = Ptr(rightInSlope);
    bool any = false;
    for (int i = 0; i < n; ++i)
    {
        mask[i] = IsPlusInfinity(a[i]) || IsPlusInfinity(b[i]);
        any = any || mask[i];
    }
    if (CurveValueTraits<T>::kStepWholeValue)
        for (int i = 0; i < n; ++i)
            mask[i] = any;
}
} // namespace CurveValue
