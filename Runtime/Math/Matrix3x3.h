// 3x3 float matrix, column-major (element (r, c) at r + 3c), for rotation and scale only:
// normal transforms, axis-angle, from-to and look rotations.
#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    constexpr Matrix3x3f() = default;
    // Elements in row order, as the matrix is written on paper (stored column-major).
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22}
    {
    }
    // The upper-left 3x3 block.
    explicit Matrix3x3f(const Matrix4x4f& m);
    Matrix3x3f& operator=(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data[3 * c], m_Data[3 * c + 1], m_Data[3 * c + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[3 * c] = v.x;
        m_Data[3 * c + 1] = v.y;
        m_Data[3 * c + 2] = v.z;
    }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyVector3Transpose(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // this = this · diag(s)
    Matrix3x3f& Scale(const Vector3f& s);
    float GetDeterminant() const;
    Matrix3x3f& Transpose();
    // False for a singular matrix, which is then all zeros.
    bool Invert();
    bool InvertTranspose();
    Matrix3x3f& operator*=(const Matrix3x3f& b);
    Matrix3x3f& operator*=(float s);
    // Rotation of angle radians about axis; the axis is used as given (not normalised).
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline constexpr Matrix3x3f Matrix3x3f::identity{};
inline constexpr Matrix3x3f Matrix3x3f::zero{0, 0, 0, 0, 0, 0, 0, 0, 0};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Rotation taking the unit vector from onto the unit vector to.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Orthonormal basis with column 2 along viewDir and column 1 in the plane of up; false for a
// degenerate view or up (see the .cpp for what is written then).
bool LookRotationToMatrix(const Vector3f& viewDir, const Vector3f& up, Matrix3x3f& out);

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = kDefaultCompareEpsilon);
