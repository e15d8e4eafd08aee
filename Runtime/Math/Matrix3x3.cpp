#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Matrix4x4.h"

#include <utility>

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    *this = m;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + 3 * c] = m.m_Data[r + 4 * c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + 3 * c] *= s[c];
    }
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    const float* m = m_Data;
    return m[0] * m[4] * m[8] + m[3] * m[7] * m[2] + m[6] * m[1] * m[5] - m[2] * m[4] * m[6] - m[8] * m[3] * m[1] - m[0] * m[7] * m[5];
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f inverse;
    const bool ok = Matrix4x4f::Invert_Full(Matrix4x4f(*this), inverse);
    *this = inverse;
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    *this = *this * b;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    for (float& v : m_Data)
        v *= s;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    }
    return out;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    m_Data[0] = c + t * x * x;
    m_Data[4] = c + t * y * y;
    m_Data[8] = c + t * z * z;
    m_Data[1] = t * x * y + s * z;
    m_Data[3] = t * x * y - s * z;
    m_Data[2] = t * x * z - s * y;
    m_Data[6] = t * x * z + s * y;
    m_Data[5] = t * y * z + s * x;
    m_Data[7] = t * y * z - s * x;
    return *this;
}

namespace
{
// M = scale·I + k·v·vᵀ, plus the cross-product matrix of cross when given.
void SetOuterProductForm(Matrix3x3f& m, float scale, float k, const Vector3f& v, const Vector3f& cross)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = (r == c ? scale : 0.0f) + k * v[r] * v[c];
    }
    m.Get(1, 0) += cross.z;
    m.Get(0, 1) -= cross.z;
    m.Get(0, 2) += cross.y;
    m.Get(2, 0) -= cross.y;
    m.Get(2, 1) += cross.x;
    m.Get(1, 2) -= cross.x;
}
} // namespace

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out)
{
    const float e = Dot(from, to);
    const double kParallel = 0.9999990000000025;
    if (static_cast<double>(e) > kParallel)
    {
        out.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -kParallel)
    {
        // Opposite directions: a half turn about any axis perpendicular to from.
        Vector3f n = Cross(from, Vector3f::xAxis);
        if (from.y * from.y + from.z * from.z < 1e-6f)
            n = Cross(from, Vector3f::yAxis);
        n = Normalize(n);
        const Vector3f u = Cross(from, n);
        SetOuterProductForm(out, -1.0f, 2.0f, u, Vector3f::zero);
        return;
    }
    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    SetOuterProductForm(out, e, h, v, v);
}

bool LookRotationToMatrix(const Vector3f& viewDir, const Vector3f& up, Matrix3x3f& out)
{
    const float viewLength = Magnitude(viewDir);
    if (viewLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f forward = viewDir / viewLength;

    Vector3f right = Cross(up, forward);
    const float rightLength = Magnitude(right);
    if (rightLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    right /= rightLength;

    const Vector3f newUp = Cross(forward, right);
    if (std::fabs(SqrMagnitude(newUp) - 1.0f) > 1e-6f)
        return false;

    out.SetColumn(0, right);
    out.SetColumn(1, newUp);
    out.SetColumn(2, forward);
    return true;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
    {
        if (!CompareApproximately(a.m_Data[i], b.m_Data[i], tolerance))
            return false;
    }
    return true;
}
