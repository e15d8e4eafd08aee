// Four-wide 4×4 matrix routines: transpose, product and the array products with which skin
// palettes are built. Every output may be one of its inputs.
#pragma once

#include <cstddef>

#include "Runtime/Math/Simd/SimdMath.h"

class Matrix4x4f;

namespace math
{
// A column-major 4×4 matrix held in four column vectors.
struct float4x4
{
    float4 c0, c1, c2, c3;
};

// Sixteen column-major floats (Matrix4x4f::GetPtr()).
inline float4x4 LoadMatrix(const float* p)
{
    return {Load(p), Load(p + 4), Load(p + 8), Load(p + 12)};
}
inline void StoreMatrix(float* p, const float4x4& v)
{
    Store(p, v.c0);
    Store(p + 4, v.c1);
    Store(p + 8, v.c2);
    Store(p + 12, v.c3);
}

// m·v with all four lanes of v.
inline float4 Mul(const float4x4& m, float4 v)
{
    return Madd(m.c0, Broadcast<0>(v), Madd(m.c1, Broadcast<1>(v), Madd(m.c2, Broadcast<2>(v), m.c3 * Broadcast<3>(v))));
}
inline float4x4 Mul(const float4x4& a, const float4x4& b)
{
    return {Mul(a, b.c0), Mul(a, b.c1), Mul(a, b.c2), Mul(a, b.c3)};
}
inline float4x4 Transpose(const float4x4& m)
{
    const float4 t0 = Shuffle<0, 1, 0, 1>(m.c0, m.c1);
    const float4 t1 = Shuffle<2, 3, 2, 3>(m.c0, m.c1);
    const float4 t2 = Shuffle<0, 1, 0, 1>(m.c2, m.c3);
    const float4 t3 = Shuffle<2, 3, 2, 3>(m.c2, m.c3);
    return {Shuffle<0, 2, 0, 2>(t0, t2), Shuffle<1, 3, 1, 3>(t0, t2), Shuffle<0, 2, 0, 2>(t1, t3), Shuffle<1, 3, 1, 3>(t1, t3)};
}
} // namespace math

void TransposeMatrix4x4(const Matrix4x4f* m, Matrix4x4f* out);
// out = a·b
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i]·b[i]
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = base·a[i]·b[i]; out may be a.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count);
