#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/Matrix4x4Simd.h"

#include <cstring>

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    *this = m;
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + 4 * c] = m.m_Data[r + 3 * c];
        m_Data[3 + 4 * c] = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    const Vector4f r = MultiplyVector4(Vector4f(p, 1.0f));
    if (r.w == 0.0f)
        return false;
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& v : m_Data)
        v = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + 4 * c] *= s[c];
    }
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    Translate(-t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f axes[3] = {x, y, z};
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + 4 * c] = axes[c][r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetBasis(x, y, z);
    return Transpose();
}

Matrix4x4f& Matrix4x4f::SetBasisAndTranslation(const Vector3f& t, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetBasis(x, y, z);
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    const float halfAngle = fovYDegrees * 0.5f / 360.0f * kTwoPI;
    const float cotan = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotan, zNear, zFar);
    m_Data[0] = cotan / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotan, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = cotan;
    m_Data[5] = cotan;
    m_Data[10] = (zNear + zFar) / (zNear - zFar);
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    m_Data[0] = 2.0f * zNear / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[8] = (left + right) / (right - left);
    m_Data[9] = (bottom + top) / (top - bottom);
    m_Data[10] = -(zNear + zFar) / (zFar - zNear);
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    m_Data[11] = -1.0f;
    return *this;
}

namespace
{
bool IsPerspectiveProjection(const float* m)
{
    return m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f;
}
} // namespace

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    if (IsPerspectiveProjection(m_Data))
    {
        m_Data[10] = -(zNear + zFar) / (zFar - zNear);
        m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    }
    else
    {
        m_Data[10] = -2.0f / (zFar - zNear);
        m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 4; ++r)
            m_Data[r + 4 * c] *= s[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        m_Data[12 + r] += m_Data[r] * v.x + m_Data[4 + r] * v.y + m_Data[8 + r] * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(this, &b, &product);
    *this = product;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    }
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = m_Data[i];
    // 2x2 minors of rows 2 and 3, then expansion along rows 0 and 1 (Laplace).
    auto e = [&m](int r, int c) { return m[r + 4 * c]; };
    const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    const double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    const double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    const double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    const double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    const double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return static_cast<float>(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

bool Matrix4x4f::Invert_Full(const Matrix4x4f& m, Matrix4x4f& out)
{
    // Rows of the augmented matrix [M | I], exchanged by pointer.
    float rows[4][8];
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = m.Get(i, c);
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
        r[i] = rows[i];
    }

    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int i = col + 1; i < 4; ++i)
        {
            if (std::fabs(r[i][col]) > std::fabs(r[pivot][col]))
                pivot = i;
        }
        if (r[pivot][col] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        float* const tmp = r[pivot];
        r[pivot] = r[col];
        r[col] = tmp;

        for (int i = col + 1; i < 4; ++i)
        {
            const float factor = r[i][col] / r[col][col];
            if (factor == 0.0f)
                continue;
            for (int k = col + 1; k < 8; ++k)
                r[i][k] -= factor * r[col][k];
        }
    }

    // Back substitution, bottom row first.
    for (int col = 3; col >= 0; --col)
    {
        const float inv = 1.0f / r[col][col];
        for (int k = 4; k < 8; ++k)
            r[col][k] *= inv;
        for (int i = 0; i < col; ++i)
        {
            const float factor = r[i][col];
            if (factor == 0.0f)
                continue;
            for (int k = 4; k < 8; ++k)
                r[i][k] -= factor * r[col][k];
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
            out.Get(i, c) = r[i][4 + c];
    }
    return true;
}

bool Matrix4x4f::Invert_General3D(const Matrix4x4f& m, Matrix4x4f& out)
{
    auto e = [&m](int r, int c) { return m.Get(r, c); };

    // Summing like signs apart keeps cancellation to the final addition.
    float positive = 0.0f;
    float negative = 0.0f;
    const float terms[6] = {
        e(0, 0) * e(1, 1) * e(2, 2),
        e(1, 0) * e(2, 1) * e(0, 2),
        e(2, 0) * e(0, 1) * e(1, 2),
        -e(2, 0) * e(1, 1) * e(0, 2),
        -e(1, 0) * e(0, 1) * e(2, 2),
        -e(0, 0) * e(2, 1) * e(1, 2),
    };
    for (float t : terms)
    {
        if (t >= 0.0f)
            positive += t;
        else
            negative += t;
    }
    const float det = positive + negative;
    const float detSquared = det * det;
    if (static_cast<double>(detSquared) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    const float invDet = 1.0f / det;
    out.Get(0, 0) = (e(1, 1) * e(2, 2) - e(2, 1) * e(1, 2)) * invDet;
    out.Get(1, 0) = -(e(1, 0) * e(2, 2) - e(2, 0) * e(1, 2)) * invDet;
    out.Get(2, 0) = (e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1)) * invDet;
    out.Get(0, 1) = -(e(0, 1) * e(2, 2) - e(2, 1) * e(0, 2)) * invDet;
    out.Get(1, 1) = (e(0, 0) * e(2, 2) - e(2, 0) * e(0, 2)) * invDet;
    out.Get(2, 1) = -(e(0, 0) * e(2, 1) - e(2, 0) * e(0, 1)) * invDet;
    out.Get(0, 2) = (e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2)) * invDet;
    out.Get(1, 2) = -(e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2)) * invDet;
    out.Get(2, 2) = (e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1)) * invDet;

    const Vector3f t = m.GetPosition();
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) = -(out.Get(r, 0) * t.x + out.Get(r, 1) * t.y + out.Get(r, 2) * t.z);
    out.m_Data[3] = out.m_Data[7] = out.m_Data[11] = 0.0f;
    out.m_Data[15] = 1.0f;
    return true;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    }
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) += a.Get(r, 3);
    out.m_Data[3] = out.m_Data[7] = out.m_Data[11] = 0.0f;
    out.m_Data[15] = 1.0f;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result = a;
    result *= b;
    return result;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], tolerance))
            return false;
    }
    return true;
}

Vector3f GetLossyScale(const Matrix4x4f& m)
{
    Vector3f scale(Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ()));
    if (Matrix3x3f(m).GetDeterminant() < 0.0f)
        scale.x = -scale.x;
    return scale;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance)
{
    const float lengths[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()), SqrMagnitude(m.GetAxisZ())};
    const float lo = std::fmin(lengths[0], std::fmin(lengths[1], lengths[2]));
    const float hi = std::fmax(lengths[0], std::fmax(lengths[1], lengths[2]));
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance)
        return kNoScaleTransform;
    if (lo != 0.0f && std::sqrt(hi) / std::sqrt(lo) < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

FrustumPlanes DecomposeProjection(const Matrix4x4f& m)
{
    const float* d = m.m_Data;
    FrustumPlanes planes;
    if (!IsPerspectiveProjection(d))
    {
        planes.zNear = (d[14] + 1.0f) / d[10];
        planes.zFar = (d[14] - 1.0f) / d[10];
        planes.left = (-1.0f - d[12]) / d[0];
        planes.right = (1.0f - d[12]) / d[0];
        planes.bottom = (-1.0f - d[13]) / d[5];
        planes.top = (1.0f - d[13]) / d[5];
    }
    else
    {
        planes.zNear = d[14] / (d[10] - 1.0f);
        planes.zFar = d[14] / (d[10] + 1.0f);
        planes.left = planes.zNear * (d[8] - 1.0f) / d[0];
        planes.right = planes.zNear * (d[8] + 1.0f) / d[0];
        planes.bottom = planes.zNear * (d[9] - 1.0f) / d[5];
        planes.top = planes.zNear * (d[9] + 1.0f) / d[5];
    }
    return planes;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

namespace
{
// Packed Vector3f read and written through byte strides, so the arrays need no alignment.
template <typename Transform>
void TransformStrided(const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count, Transform transform)
{
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in);
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f p;
        std::memcpy(&p, src, sizeof(p));
        p = transform(p);
        std::memcpy(dst, &p, sizeof(p));
    }
}
} // namespace

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformStrided(in, inStride, out, outStride, count, [&m](const Vector3f& p) { return m.MultiplyVector3(p); });
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count)
{
    TransformStrided(in, inStride, out, outStride, count, [&m](const Vector3f& p) { return m.MultiplyPoint3(p); });
}
