#include "Runtime/Math/Simd/QuaternionToEulerX4.h"

#include "Runtime/Math/Quaternion.h"

using namespace math;

namespace
{
// Beyond it the middle angle is within about 0.1° of ±90° and the outer angles are no
// longer separable.
constexpr float kGimbalSineSquared = 0.99999595f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

inline int4 LaneMask(int lane)
{
    return Int4(lane == 0 ? -1 : 0, lane == 1 ? -1 : 0, lane == 2 ? -1 : 0, lane == 3 ? -1 : 0);
}

// atan(t) for t ≥ 0: a minimax polynomial on [0, 1], and π/2 − atan(1/t) above.
inline float4 AtanNonNegative(float4 t)
{
    const int4 large = CmpGt(t, Float4(1.0f));
    const float4 u = Select(large, Rcp(t), t);
    const float4 u2 = u * u;
    float4 p = Float4(0.007862508f);
    p = Madd(p, u2, Float4(-0.037013143f));
    p = Madd(p, u2, Float4(0.08387136f));
    p = Madd(p, u2, Float4(-0.13487266f));
    p = Madd(p, u2, Float4(0.19881524f));
    p = Madd(p, u2, Float4(-0.3332646f));
    p = Madd(p, u2, Float4(0.99999946f));
    const float4 a = u * p;
    return Select(large, Float4(kHalfPi) - a, a);
}

// The axis lanes: kMiddle holds asin of the middle sine, kFirst the first-applied axis (it
// absorbs the whole heading in gimbal lock), the remaining one the last-applied axis.
// signs: per lane, the sign of the cross term in that lane's numerator.
template <int kMiddle, int kFirst>
float4 Convert(const Quaternionf& quaternion, float4 signs)
{
    const float4 q = Load(&quaternion.x);
    const float4 two = Float4(2.0f);
    const float4 w = Broadcast<3>(q);
    const float4 a = two * q * w;                                      // 2xw, 2yw, 2zw
    const float4 c = two * Swizzle<1, 0, 0, 3>(q) * Swizzle<2, 2, 1, 3>(q); // 2yz, 2xz, 2xy
    const float4 sq = q * q;
    const float4 ww = Broadcast<3>(sq);

    // Numerators, with the sine of the middle angle in the middle lane.
    const float4 numerator = Madd(signs, c, a);
    // Denominators w² − |v|² + 2e², e the component of neither this lane's axis nor the middle one.
    float4 swapped;
    if constexpr (kMiddle == 0)
        swapped = Swizzle<0, 2, 1, 3>(sq);
    else if constexpr (kMiddle == 1)
        swapped = Swizzle<2, 1, 0, 3>(sq);
    else
        swapped = Swizzle<1, 0, 2, 3>(sq);
    const float4 denominator = Madd(two, swapped, ww - Dot3(q, q));

    const float4 s = Broadcast<kMiddle>(numerator);
    const int4 gimbal = CmpGe(s * s, Float4(kGimbalSineSquared));

    // Gimbal lock: first axis atan2(2aw, w² − a²), last axis atan2(0, 1) = 0.
    const int4 firstMask = LaneMask(kFirst);
    const float4 lockedNumerator = Select(firstMask, a, Float4Zero());
    const float4 lockedDenominator = Select(firstMask, ww - sq, Float4(1.0f));

    const float4 n = Select(gimbal, lockedNumerator, numerator);
    const float4 d = Select(gimbal, lockedDenominator, denominator);

    // asin(s) = atan(s / √(1 − s²)), exactly ±π/2 at |s| = 1.
    const float4 sClamped = Min(Max(s, Float4(-1.0f)), Float4(1.0f));
    const float4 middleRatio = sClamped * Rsqrt(Nmadd(sClamped, sClamped, Float4(1.0f)));

    const int4 middleMask = LaneMask(kMiddle);
    const float4 ratio = Select(middleMask, middleRatio, n / d);
    const float4 numeratorSign = Select(middleMask, s, n);
    const float4 denominatorSign = Select(middleMask, Float4(1.0f), d);

    // atan2 from atan(|n/d|): reflected to π − atan for d < 0, then n's sign (the sign bit, so
    // that atan2(+0, −1) is π).
    const float4 base = AtanNonNegative(Abs(ratio));
    const float4 angle = Select(CmpLt(denominatorSign, Float4Zero()), Float4(kPi) - base, base);
    return CopySign(angle, numeratorSign);
}
} // namespace

float4 QuaternionToEulerX4(const Quaternionf& q, unsigned order)
{
    switch (order)
    {
        case 0: return Convert<1, 0>(q, Float4(1.0f, -1.0f, 1.0f, 0.0f));
        case 1: return Convert<2, 0>(q, Float4(-1.0f, -1.0f, 1.0f, 0.0f));
        case 2: return Convert<2, 1>(q, Float4(1.0f, 1.0f, -1.0f, 0.0f));
        case 3: return Convert<0, 1>(q, Float4(1.0f, -1.0f, -1.0f, 0.0f));
        case 4: return Convert<0, 2>(q, Float4(-1.0f, 1.0f, 1.0f, 0.0f));
        case 5: return Convert<1, 2>(q, Float4(-1.0f, 1.0f, -1.0f, 0.0f));
        default: return Float4Zero();
    }
}
