#include "Runtime/Math/Simd/SVD3x3.h"

using namespace math;

namespace
{
// tan²(π/8) bound: below it the Givens angle from the block would exceed π/4 and the fixed
// π/8 rotation converges better.
constexpr float kGivensGamma = 5.8284273f; // 3 + 2√2
constexpr float kCosPiOver8 = 0.9238795f;
constexpr float kSinPiOver8 = 0.38268343f;
constexpr float kQREpsilon = 1e-15f;
constexpr float kSingularEpsilon = 1e-6f;
constexpr int kJacobiSweeps = 5;
constexpr float kHalfSqrt2 = 0.70710677f;

inline float RsqrtScalar(float v)
{
    return GetX(Rsqrt(Float4(v)));
}

inline float4 ClearW(float4 v)
{
    return Select(Int4(-1, -1, -1, 0), v, Float4Zero());
}

// m·v using the xyz lanes of v.
inline float4 Transform3(const float3x3& m, float4 v)
{
    return Madd(m.c0, Broadcast<0>(v), Madd(m.c1, Broadcast<1>(v), m.c2 * Broadcast<2>(v)));
}

// Columns must have w = 0; the rows come out with w = 0.
inline float3x3 Transpose3(const float3x3& m)
{
    const float4 t0 = Shuffle<0, 1, 0, 1>(m.c0, m.c1);
    const float4 t1 = Shuffle<2, 3, 2, 3>(m.c0, m.c1);
    return {Shuffle<0, 2, 0, 3>(t0, m.c2), Shuffle<1, 3, 1, 3>(t0, m.c2), Shuffle<0, 2, 2, 3>(t1, m.c2)};
}

float3x3 QuaternionToColumns(float4 q)
{
    const float x = GetX(q), y = GetY(q), z = GetZ(q), w = GetW(q);
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float xw = x * w, yw = y * w, zw = z * w;
    return {Float4(1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw), 0.0f),
            Float4(2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw), 0.0f),
            Float4(2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy), 0.0f)};
}

// One approximate Jacobi rotation of the symmetric s in the (p, q) plane, about axis k,
// accumulated into v (a quaternion) as v·q.
template <int kP, int kQ, int kK>
void JacobiConjugate(float (&s)[3][3], float4& v)
{
    float ch = 2.0f * (s[kP][kP] - s[kQ][kQ]);
    float sh = s[kP][kQ];
    const bool exact = ch * ch > kGivensGamma * (sh * sh);
    const float w = RsqrtScalar(ch * ch + sh * sh);
    ch = exact ? w * ch : kCosPiOver8;
    sh = exact ? w * sh : kSinPiOver8;

    const float c = ch * ch - sh * sh;
    const float sn = 2.0f * sh * ch;
    const float cc = c * c, ss = sn * sn, cs = c * sn;
    const float spp = s[kP][kP], sqq = s[kQ][kQ], spq = s[kP][kQ], spk = s[kP][kK], sqk = s[kQ][kK];
    s[kP][kP] = cc * spp + 2.0f * cs * spq + ss * sqq;
    s[kQ][kQ] = ss * spp - 2.0f * cs * spq + cc * sqq;
    s[kP][kQ] = s[kQ][kP] = (cc - ss) * spq - cs * (spp - sqq);
    s[kP][kK] = s[kK][kP] = c * spk + sn * sqk;
    s[kQ][kK] = s[kK][kQ] = c * sqk - sn * spk;

    float axis[4] = {0.0f, 0.0f, 0.0f, ch};
    axis[kK] = sh;
    v = QuaternionMul(v, Load(axis));
}

// Where mask is set: x takes y and y takes −x (a quarter turn, so determinants keep their sign).
inline void CondNegSwap(int4 mask, float4& x, float4& y)
{
    const float4 negX = -x;
    x = Select(mask, y, x);
    y = Select(mask, negX, y);
}

// Half-angle (ch, sh) of the rotation that clears a2 against a1; r = sqrt(a1² + a2²) ≥ 0.
inline void QRGivens(float a1, float a2, float& c, float& s, float& ch, float& sh)
{
    const float rho = GetX(Sqrt(Float4(a1 * a1 + a2 * a2)));
    sh = rho > kQREpsilon ? a2 : 0.0f;
    ch = (a1 < 0.0f ? -a1 : a1) + (rho > kQREpsilon ? rho : kQREpsilon);
    const bool swap = a1 < 0.0f;
    const float t = ch;
    ch = swap ? sh : ch;
    sh = swap ? t : sh;
    const float w = RsqrtScalar(ch * ch + sh * sh);
    ch *= w;
    sh *= w;
    c = ch * ch - sh * sh;
    s = 2.0f * sh * ch;
}

// Rows p, q ← Gᵀ·(rows p, q) with G's block [[c, −s], [s, c]].
inline void RotateRows(float4& rowP, float4& rowQ, float c, float s)
{
    const float4 vc = Float4(c), vs = Float4(s);
    const float4 p = Madd(vc, rowP, vs * rowQ);
    const float4 q = Nmadd(vs, rowP, vc * rowQ);
    rowP = p;
    rowQ = q;
}

struct Decomposition
{
    float4 u;        // quaternion
    float4 v;        // quaternion
    float3x3 vm;     // V as columns, sorted
    float4 sigma;    // σ1, σ2, σ3 (σ3 carries the sign of det A), w 0
};

Decomposition Decompose(const float3x3& input)
{
    const float3x3 a = {ClearW(input.c0), ClearW(input.c1), ClearW(input.c2)};

    // S = AᵀA
    float s[3][3];
    s[0][0] = GetX(Dot3(a.c0, a.c0));
    s[1][1] = GetX(Dot3(a.c1, a.c1));
    s[2][2] = GetX(Dot3(a.c2, a.c2));
    s[0][1] = s[1][0] = GetX(Dot3(a.c0, a.c1));
    s[0][2] = s[2][0] = GetX(Dot3(a.c0, a.c2));
    s[1][2] = s[2][1] = GetX(Dot3(a.c1, a.c2));

    float4 v = Float4(0.0f, 0.0f, 0.0f, 1.0f);
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep)
    {
        JacobiConjugate<0, 1, 2>(s, v);
        JacobiConjugate<1, 2, 0>(s, v);
        JacobiConjugate<2, 0, 1>(s, v);
    }
    v = v * Rsqrt(Dot4(v, v));

    float3x3 vm = QuaternionToColumns(v);
    float3x3 b = {Transform3(a, vm.c0), Transform3(a, vm.c1), Transform3(a, vm.c2)};

    // Sort by decreasing column length; each exchange is a quarter turn of V about the third axis.
    float4 rho0 = Dot3(b.c0, b.c0), rho1 = Dot3(b.c1, b.c1), rho2 = Dot3(b.c2, b.c2);
    int4 swap = CmpLt(rho0, rho1);
    CondNegSwap(swap, b.c0, b.c1);
    CondNegSwap(swap, vm.c0, vm.c1);
    v = Select(swap, QuaternionMul(v, Float4(0.0f, 0.0f, kHalfSqrt2, kHalfSqrt2)), v);
    {
        const float4 t = rho0;
        rho0 = Select(swap, rho1, rho0);
        rho1 = Select(swap, t, rho1);
    }
    swap = CmpLt(rho0, rho2);
    CondNegSwap(swap, b.c0, b.c2);
    CondNegSwap(swap, vm.c0, vm.c2);
    v = Select(swap, QuaternionMul(v, Float4(0.0f, -kHalfSqrt2, 0.0f, kHalfSqrt2)), v);
    rho2 = Select(swap, rho0, rho2);
    swap = CmpLt(rho1, rho2);
    CondNegSwap(swap, b.c1, b.c2);
    CondNegSwap(swap, vm.c1, vm.c2);
    v = Select(swap, QuaternionMul(v, Float4(kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2)), v);

    // QR of B by three Givens rotations on its rows: B = Q1·Q2·Q3·R, U = Q1·Q2·Q3.
    float3x3 r = Transpose3(b);
    float c, sn, ch1, sh1, ch2, sh2, ch3, sh3;
    QRGivens(GetX(r.c0), GetX(r.c1), c, sn, ch1, sh1);
    RotateRows(r.c0, r.c1, c, sn);
    QRGivens(GetX(r.c0), GetX(r.c2), c, sn, ch2, sh2);
    RotateRows(r.c0, r.c2, c, sn);
    QRGivens(GetY(r.c1), GetY(r.c2), c, sn, ch3, sh3);
    RotateRows(r.c1, r.c2, c, sn);

    // The (x, z) plane is the y rotation's negative orientation.
    const float4 q1 = Float4(0.0f, 0.0f, sh1, ch1);
    const float4 q2 = Float4(0.0f, -sh2, 0.0f, ch2);
    const float4 q3 = Float4(sh3, 0.0f, 0.0f, ch3);

    Decomposition d;
    d.u = QuaternionMul(QuaternionMul(q1, q2), q3);
    d.v = v;
    d.vm = vm;
    d.sigma = Float4(GetX(r.c0), GetY(r.c1), GetZ(r.c2), 0.0f);
    return d;
}
} // namespace

float3x3 SvdInverse3x3(const float3x3& a)
{
    const Decomposition d = Decompose(a);
    const float4 sigma = Select(Int4(-1, -1, -1, 0), d.sigma, Float4(1.0f));
    const float4 inverse = Select(CmpLt(Abs(sigma), Float4(kSingularEpsilon)), Float4Zero(), Rcp(sigma));

    // V·Σ⁺ as columns, then times Uᵀ (whose columns are the rows of U).
    const float3x3 vs = {d.vm.c0 * Broadcast<0>(inverse), d.vm.c1 * Broadcast<1>(inverse), d.vm.c2 * Broadcast<2>(inverse)};
    const float3x3 ut = Transpose3(QuaternionToColumns(d.u));
    return {Transform3(vs, ut.c0), Transform3(vs, ut.c1), Transform3(vs, ut.c2)};
}

float4 SvdRotation3x3(const float3x3& a)
{
    const Decomposition d = Decompose(a);
    return QuaternionMul(d.u, QuaternionConjugate(d.v));
}
