// Four-wide float and integer vectors for the engine's per-vertex and batch math. One set of
// inline operations over SSE4.1 + FMA, or plain arrays when the build asks for the scalar
// fallback (DAVOR_SIMD_SCALAR) or the target lacks those instructions.
#pragma once

#include <cstdint>
#include <cstring>

#if !defined(DAVOR_SIMD_SCALAR) || !DAVOR_SIMD_SCALAR
#    if defined(__SSE4_1__) && defined(__FMA__)
#        define DAVOR_SIMD_SSE 1
#    endif
#endif
#ifndef DAVOR_SIMD_SSE
#    define DAVOR_SIMD_SSE 0
#endif

#if DAVOR_SIMD_SSE
#    include <immintrin.h>
#else
#    include <cmath>
#endif

namespace math
{
struct float4
{
#if DAVOR_SIMD_SSE
    __m128 v;
#else
    alignas(16) float v[4];
#endif
};

// Lane masks are int4 with every bit of a lane set (true) or clear (false).
struct int4
{
#if DAVOR_SIMD_SSE
    __m128i v;
#else
    alignas(16) int32_t v[4];
#endif
};

// Three 16-byte columns; the w lanes are padding.
struct float3x3
{
    float4 c0, c1, c2;
};

// ---------------------------------------------------------------------------------------------
// Construction, loads and stores
// ---------------------------------------------------------------------------------------------
#if DAVOR_SIMD_SSE
inline float4 Float4(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
inline float4 Float4(float s) { return {_mm_set1_ps(s)}; }
inline float4 Float4Zero() { return {_mm_setzero_ps()}; }
inline int4 Int4(int32_t x, int32_t y, int32_t z, int32_t w) { return {_mm_setr_epi32(x, y, z, w)}; }
inline int4 Int4(int32_t s) { return {_mm_set1_epi32(s)}; }

inline float4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
inline float4 LoadAligned(const float* p) { return {_mm_load_ps(p)}; }
inline void Store(float* p, float4 a) { _mm_storeu_ps(p, a.v); }
inline void StoreAligned(float* p, float4 a) { _mm_store_ps(p, a.v); }
// Exactly twelve bytes read or written; the w lane of a load is 0.
inline float4 Load3(const float* p)
{
    // 8-byte moves through the unaligned integer forms: vertex floats are only 4-byte aligned.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return {_mm_movelh_ps(xy, _mm_load_ss(p + 2))};
}
inline void Store3(float* p, float4 a)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(a.v));
    _mm_store_ss(p + 2, _mm_movehl_ps(a.v, a.v));
}
inline int4 LoadInt4(const void* p) { return {_mm_loadu_si128(static_cast<const __m128i*>(p))}; }
inline void StoreInt4(void* p, int4 a) { _mm_storeu_si128(static_cast<__m128i*>(p), a.v); }

inline float GetX(float4 a) { return _mm_cvtss_f32(a.v); }
template <int kLane>
inline float GetLane(float4 a)
{
    return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}
template <int kLane>
inline int32_t GetLane(int4 a) { return _mm_extract_epi32(a.v, kLane); }

// Result lane i is lane kI of a.
template <int kX, int kY, int kZ, int kW>
inline float4 Swizzle(float4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(kW, kZ, kY, kX))}; }
// Lanes x, y from a and z, w from b.
template <int kX, int kY, int kZ, int kW>
inline float4 Shuffle(float4 a, float4 b) { return {_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(kW, kZ, kY, kX))}; }
template <int kLane>
inline float4 Broadcast(float4 a) { return Swizzle<kLane, kLane, kLane, kLane>(a); }
#else
inline float4 Float4(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline float4 Float4(float s) { return {{s, s, s, s}}; }
inline float4 Float4Zero() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
inline int4 Int4(int32_t x, int32_t y, int32_t z, int32_t w) { return {{x, y, z, w}}; }
inline int4 Int4(int32_t s) { return {{s, s, s, s}}; }

// Byte copies: vertex streams may place floats at any byte offset.
inline float4 Load(const float* p)
{
    float4 r;
    std::memcpy(r.v, p, 16);
    return r;
}
inline float4 LoadAligned(const float* p) { return Load(p); }
inline void Store(float* p, float4 a) { std::memcpy(p, a.v, 16); }
inline void StoreAligned(float* p, float4 a) { Store(p, a); }
inline float4 Load3(const float* p)
{
    float4 r = {{0.0f, 0.0f, 0.0f, 0.0f}};
    std::memcpy(r.v, p, 12);
    return r;
}
inline void Store3(float* p, float4 a) { std::memcpy(p, a.v, 12); }
inline int4 LoadInt4(const void* p)
{
    int4 r;
    std::memcpy(r.v, p, 16);
    return r;
}
inline void StoreInt4(void* p, int4 a) { std::memcpy(p, a.v, 16); }

inline float GetX(float4 a) { return a.v[0]; }
template <int kLane>
inline float GetLane(float4 a) { return a.v[kLane]; }
template <int kLane>
inline int32_t GetLane(int4 a) { return a.v[kLane]; }

template <int kX, int kY, int kZ, int kW>
inline float4 Swizzle(float4 a) { return {{a.v[kX], a.v[kY], a.v[kZ], a.v[kW]}}; }
template <int kX, int kY, int kZ, int kW>
inline float4 Shuffle(float4 a, float4 b) { return {{a.v[kX], a.v[kY], b.v[kZ], b.v[kW]}}; }
template <int kLane>
inline float4 Broadcast(float4 a) { return Float4(a.v[kLane]); }
#endif

inline float GetY(float4 a) { return GetLane<1>(a); }
inline float GetZ(float4 a) { return GetLane<2>(a); }
inline float GetW(float4 a) { return GetLane<3>(a); }

// ---------------------------------------------------------------------------------------------
// Arithmetic. Madd and friends are single-rounding fused operations on both paths.
// ---------------------------------------------------------------------------------------------
#if DAVOR_SIMD_SSE
inline float4 operator+(float4 a, float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline float4 operator-(float4 a, float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline float4 operator*(float4 a, float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline float4 operator/(float4 a, float4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline float4 operator-(float4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
// a·b + c
inline float4 Madd(float4 a, float4 b, float4 c) { return {_mm_fmadd_ps(a.v, b.v, c.v)}; }
// a·b − c
inline float4 Msub(float4 a, float4 b, float4 c) { return {_mm_fmsub_ps(a.v, b.v, c.v)}; }
// c − a·b
inline float4 Nmadd(float4 a, float4 b, float4 c) { return {_mm_fnmadd_ps(a.v, b.v, c.v)}; }
inline float4 Min(float4 a, float4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline float4 Max(float4 a, float4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline float4 Abs(float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
inline float4 Sqrt(float4 a) { return {_mm_sqrt_ps(a.v)}; }
// Hardware estimates (about 12 bits); see Rcp and Rsqrt for the refined values.
inline float4 RcpEstimate(float4 a) { return {_mm_rcp_ps(a.v)}; }
inline float4 RsqrtEstimate(float4 a) { return {_mm_rsqrt_ps(a.v)}; }
#else
namespace detail
{
template <typename F>
inline float4 Map(float4 a, float4 b, F f)
{
    return {{f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3])}};
}
template <typename F>
inline float4 Map(float4 a, F f) { return {{f(a.v[0]), f(a.v[1]), f(a.v[2]), f(a.v[3])}}; }
} // namespace detail

inline float4 operator+(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x + y; }); }
inline float4 operator-(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x - y; }); }
inline float4 operator*(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x * y; }); }
inline float4 operator/(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x / y; }); }
inline float4 operator-(float4 a) { return detail::Map(a, [](float x) { return -x; }); }
inline float4 Madd(float4 a, float4 b, float4 c)
{
    return {{std::fma(a.v[0], b.v[0], c.v[0]), std::fma(a.v[1], b.v[1], c.v[1]), std::fma(a.v[2], b.v[2], c.v[2]),
             std::fma(a.v[3], b.v[3], c.v[3])}};
}
inline float4 Msub(float4 a, float4 b, float4 c) { return Madd(a, b, -c); }
inline float4 Nmadd(float4 a, float4 b, float4 c) { return Madd(-a, b, c); }
// Same NaN and signed-zero rules as the vector instructions: the second operand wins ties.
inline float4 Min(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline float4 Max(float4 a, float4 b) { return detail::Map(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline float4 Abs(float4 a) { return detail::Map(a, [](float x) { return std::fabs(x); }); }
inline float4 Sqrt(float4 a) { return detail::Map(a, [](float x) { return std::sqrt(x); }); }
// Without an estimate instruction the exact values stand in; the refinement keeps them.
inline float4 RcpEstimate(float4 a) { return detail::Map(a, [](float x) { return 1.0f / x; }); }
inline float4 RsqrtEstimate(float4 a) { return detail::Map(a, [](float x) { return 1.0f / std::sqrt(x); }); }
#endif

inline float4& operator+=(float4& a, float4 b) { return a = a + b; }
inline float4& operator-=(float4& a, float4 b) { return a = a - b; }
inline float4& operator*=(float4& a, float4 b) { return a = a * b; }

// ---------------------------------------------------------------------------------------------
// Comparisons, masks and selects
// ---------------------------------------------------------------------------------------------
#if DAVOR_SIMD_SSE
inline int4 AsInt4(float4 a) { return {_mm_castps_si128(a.v)}; }
inline float4 AsFloat4(int4 a) { return {_mm_castsi128_ps(a.v)}; }
inline int4 CmpEq(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmpeq_ps(a.v, b.v))}; }
inline int4 CmpNe(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmpneq_ps(a.v, b.v))}; }
inline int4 CmpLt(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))}; }
inline int4 CmpLe(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmple_ps(a.v, b.v))}; }
inline int4 CmpGt(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmpgt_ps(a.v, b.v))}; }
inline int4 CmpGe(float4 a, float4 b) { return {_mm_castps_si128(_mm_cmpge_ps(a.v, b.v))}; }
// Lanes of ifTrue where the mask is set, else of ifFalse.
inline float4 Select(int4 mask, float4 ifTrue, float4 ifFalse)
{
    return {_mm_blendv_ps(ifFalse.v, ifTrue.v, _mm_castsi128_ps(mask.v))};
}
inline int4 Select(int4 mask, int4 ifTrue, int4 ifFalse) { return {_mm_blendv_epi8(ifFalse.v, ifTrue.v, mask.v)}; }
// Bit k of the result is the top bit of lane k.
inline int MaskBits(int4 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask.v)); }

inline int4 operator&(int4 a, int4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline int4 operator|(int4 a, int4 b) { return {_mm_or_si128(a.v, b.v)}; }
inline int4 operator^(int4 a, int4 b) { return {_mm_xor_si128(a.v, b.v)}; }
// a & ~b
inline int4 AndNot(int4 a, int4 b) { return {_mm_andnot_si128(b.v, a.v)}; }
inline int4 operator+(int4 a, int4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline int4 operator-(int4 a, int4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
// Low 32 bits of the lane products (wraps like unsigned arithmetic).
inline int4 MulLo(int4 a, int4 b) { return {_mm_mullo_epi32(a.v, b.v)}; }
template <int kBits>
inline int4 ShiftLeft(int4 a) { return {_mm_slli_epi32(a.v, kBits)}; }
template <int kBits>
inline int4 ShiftRightLogical(int4 a) { return {_mm_srli_epi32(a.v, kBits)}; }
inline int4 CmpEq(int4 a, int4 b) { return {_mm_cmpeq_epi32(a.v, b.v)}; }
inline float4 ConvertToFloat(int4 a) { return {_mm_cvtepi32_ps(a.v)}; }
#else
inline int4 AsInt4(float4 a)
{
    int4 r;
    std::memcpy(r.v, a.v, 16);
    return r;
}
inline float4 AsFloat4(int4 a)
{
    float4 r;
    std::memcpy(r.v, a.v, 16);
    return r;
}
namespace detail
{
template <typename F>
inline int4 Compare(float4 a, float4 b, F f)
{
    return {{f(a.v[0], b.v[0]) ? -1 : 0, f(a.v[1], b.v[1]) ? -1 : 0, f(a.v[2], b.v[2]) ? -1 : 0, f(a.v[3], b.v[3]) ? -1 : 0}};
}
template <typename F>
inline int4 MapInt(int4 a, int4 b, F f)
{
    return {{f(uint32_t(a.v[0]), uint32_t(b.v[0])), f(uint32_t(a.v[1]), uint32_t(b.v[1])),
             f(uint32_t(a.v[2]), uint32_t(b.v[2])), f(uint32_t(a.v[3]), uint32_t(b.v[3]))}};
}
} // namespace detail
inline int4 CmpEq(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return x == y; }); }
inline int4 CmpNe(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return !(x == y); }); }
inline int4 CmpLt(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return x < y; }); }
inline int4 CmpLe(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return x <= y; }); }
inline int4 CmpGt(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return x > y; }); }
inline int4 CmpGe(float4 a, float4 b) { return detail::Compare(a, b, [](float x, float y) { return x >= y; }); }
inline int4 operator&(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x & y); }); }
inline int4 operator|(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x | y); }); }
inline int4 operator^(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x ^ y); }); }
inline int4 AndNot(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x & ~y); }); }
inline int4 operator+(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x + y); }); }
inline int4 operator-(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x - y); }); }
inline int4 MulLo(int4 a, int4 b) { return detail::MapInt(a, b, [](uint32_t x, uint32_t y) { return int32_t(x * y); }); }
template <int kBits>
inline int4 ShiftLeft(int4 a)
{
    return {{int32_t(uint32_t(a.v[0]) << kBits), int32_t(uint32_t(a.v[1]) << kBits), int32_t(uint32_t(a.v[2]) << kBits),
             int32_t(uint32_t(a.v[3]) << kBits)}};
}
template <int kBits>
inline int4 ShiftRightLogical(int4 a)
{
    return {{int32_t(uint32_t(a.v[0]) >> kBits), int32_t(uint32_t(a.v[1]) >> kBits), int32_t(uint32_t(a.v[2]) >> kBits),
             int32_t(uint32_t(a.v[3]) >> kBits)}};
}
inline int4 CmpEq(int4 a, int4 b)
{
    return {{a.v[0] == b.v[0] ? -1 : 0, a.v[1] == b.v[1] ? -1 : 0, a.v[2] == b.v[2] ? -1 : 0, a.v[3] == b.v[3] ? -1 : 0}};
}
inline float4 ConvertToFloat(int4 a) { return {{float(a.v[0]), float(a.v[1]), float(a.v[2]), float(a.v[3])}}; }
inline float4 Select(int4 mask, float4 ifTrue, float4 ifFalse)
{
    return AsFloat4((mask & AsInt4(ifTrue)) | AndNot(AsInt4(ifFalse), mask));
}
inline int4 Select(int4 mask, int4 ifTrue, int4 ifFalse) { return (mask & ifTrue) | AndNot(ifFalse, mask); }
inline int MaskBits(int4 mask)
{
    return int(uint32_t(mask.v[0]) >> 31) | int(uint32_t(mask.v[1]) >> 31) << 1 | int(uint32_t(mask.v[2]) >> 31) << 2 |
           int(uint32_t(mask.v[3]) >> 31) << 3;
}
#endif

inline bool AnyTrue(int4 mask) { return MaskBits(mask) != 0; }
inline bool AllTrue(int4 mask) { return MaskBits(mask) == 0xF; }

// Magnitude of a with the sign bit of s.
inline float4 CopySign(float4 a, float4 s)
{
    const int4 signBit = Int4(int32_t(0x80000000u));
    return AsFloat4(AndNot(AsInt4(a), signBit) | (AsInt4(s) & signBit));
}
// a with its sign flipped where s is negative (sign bit set).
inline float4 MulSign(float4 a, float4 s) { return AsFloat4(AsInt4(a) ^ (AsInt4(s) & Int4(int32_t(0x80000000u)))); }

// ---------------------------------------------------------------------------------------------
// Refined reciprocals: estimate then two Newton-Raphson steps, written with fused operations.
// Where the estimate is 0 or infinite (argument infinite or 0) the step would make NaN, so the
// estimate is kept there.
// ---------------------------------------------------------------------------------------------
inline float4 Rcp(float4 a)
{
    const float4 one = Float4(1.0f);
    const float4 e0 = RcpEstimate(a);
    const float4 e1 = Madd(e0, Nmadd(a, e0, one), e0);
    const float4 e2 = Madd(e1, Nmadd(a, e1, one), e1);
    const int4 keep = CmpEq(a, Float4Zero()) | CmpEq(e0, Float4Zero());
    return Select(keep, e0, e2);
}

inline float4 Rsqrt(float4 a)
{
    const float4 half = Float4(0.5f);
    const float4 halfA = a * half;
    const float4 e0 = RsqrtEstimate(a);
    const float4 e1 = Madd(e0, Nmadd(halfA, e0 * e0, half), e0);
    const float4 e2 = Madd(e1, Nmadd(halfA, e1 * e1, half), e1);
    const int4 keep = CmpEq(a, Float4Zero()) | CmpEq(e0, Float4Zero());
    return Select(keep, e0, e2);
}

// ---------------------------------------------------------------------------------------------
// Small geometric helpers on the xyz lanes
// ---------------------------------------------------------------------------------------------
// x·x + y·y + z·z in every lane.
inline float4 Dot3(float4 a, float4 b)
{
    const float4 p = a * b;
    return Broadcast<0>(p) + Broadcast<1>(p) + Broadcast<2>(p);
}
inline float4 Dot4(float4 a, float4 b)
{
    const float4 p = a * b;
    const float4 s = p + Swizzle<1, 0, 3, 2>(p);
    return s + Swizzle<2, 3, 0, 1>(s);
}
// w lane is 0 for inputs with finite w lanes.
inline float4 Cross3(float4 a, float4 b)
{
    const float4 aYzx = Swizzle<1, 2, 0, 3>(a);
    const float4 bYzx = Swizzle<1, 2, 0, 3>(b);
    return Swizzle<1, 2, 0, 3>(Msub(a, bYzx, aYzx * b));
}

// Hamilton product of quaternions stored (x, y, z, w), w the real part: the right factor
// acts first.
inline float4 QuaternionMul(float4 a, float4 b)
{
    const float4 aw = Broadcast<3>(a);
    const float4 ax = Broadcast<0>(a);
    const float4 ay = Broadcast<1>(a);
    const float4 az = Broadcast<2>(a);
    // Terms with their sign pattern per lane (x, y, z, w).
    float4 r = aw * b;
    r = Madd(ax * Swizzle<3, 2, 1, 0>(b), Float4(1.0f, -1.0f, 1.0f, -1.0f), r);
    r = Madd(ay * Swizzle<2, 3, 0, 1>(b), Float4(1.0f, 1.0f, -1.0f, -1.0f), r);
    r = Madd(az * Swizzle<1, 0, 3, 2>(b), Float4(-1.0f, 1.0f, 1.0f, -1.0f), r);
    return r;
}
inline float4 QuaternionConjugate(float4 q) { return q * Float4(-1.0f, -1.0f, -1.0f, 1.0f); }

} // namespace math
