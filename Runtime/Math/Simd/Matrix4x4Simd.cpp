#include "Runtime/Math/Simd/Matrix4x4Simd.h"

#include "Runtime/Math/Matrix4x4.h"

using namespace math;

float4x4 math::LoadMatrix(const Matrix4x4f& m)
{
    const float* p = m.GetPtr();
    return {Load(p), Load(p + 4), Load(p + 8), Load(p + 12)};
}

void math::StoreMatrix(Matrix4x4f& m, const float4x4& v)
{
    float* p = m.GetPtr();
    Store(p, v.c0);
    Store(p + 4, v.c1);
    Store(p + 8, v.c2);
    Store(p + 12, v.c3);
}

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
