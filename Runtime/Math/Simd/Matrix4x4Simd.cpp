#include "Runtime/Math/Simd/Matrix4x4Simd.h"

#include "Runtime/Math/Matrix4x4.h"

using namespace math;

namespace
{
inline float4x4 LoadMatrix(const Matrix4x4f& m)
{
    return math::LoadMatrix(m.GetPtr());
}
inline void StoreMatrix(Matrix4x4f& m, const float4x4& v)
{
    math::StoreMatrix(m.GetPtr(), v);
}
} // namespace

void TransposeMatrix4x4(const Matrix4x4f* m, Matrix4x4f* out)
{
    StoreMatrix(*out, Transpose(LoadMatrix(*m)));
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    StoreMatrix(*out, Mul(LoadMatrix(*a), LoadMatrix(*b)));
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        StoreMatrix(out[i], Mul(LoadMatrix(a[i]), LoadMatrix(b[i])));
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out,
                                    size_t count)
{
    const float4x4 m = LoadMatrix(*base);
    for (size_t i = 0; i < count; ++i)
        StoreMatrix(out[i], Mul(Mul(m, LoadMatrix(a[i])), LoadMatrix(b[i])));
}
