// 4x4 float matrix, column-major: element (r, c) is m_Data[r + 4c], columns 0-2 are the
// transformed axes and m_Data[12..14] the translation. Projections follow the OpenGL
// convention (view looks down -z, clip depth -1..+1).
#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Quaternionf;
class Matrix3x3f;

// The six planes of a projection, in the order the script API exchanges them.
struct FrustumPlanes
{
    float left;
    float right;
    float bottom;
    float top;
    float zNear;
    float zFar;
};

class Matrix4x4f
{
public:
    float m_Data[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    constexpr Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    // The 3x3 block, zero translation, bottom row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& m);
    Matrix4x4f& operator=(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }
    Vector4f GetColumn(int c) const { return Vector4f(m_Data + 4 * c); }
    Vector4f GetRow(int r) const { return Vector4f(m_Data[r], m_Data[r + 4], m_Data[r + 8], m_Data[r + 12]); }
    float GetAxisXLength() const { return Magnitude(GetAxisX()); }

    // M·(p, 1) with the bottom row ignored.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    // M·(d, 0).
    Vector3f MultiplyVector3(const Vector3f& d) const
    {
        return Vector3f(m_Data[0] * d.x + m_Data[4] * d.y + m_Data[8] * d.z,
                        m_Data[1] * d.x + m_Data[5] * d.y + m_Data[9] * d.z,
                        m_Data[2] * d.x + m_Data[6] * d.y + m_Data[10] * d.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // M·(p, 1) divided by the resulting w; false (and out untouched) when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisAndTranslation(const Vector3f& t, const Vector3f& x, const Vector3f& y, const Vector3f& z);

    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotan, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // Replaces the near and far planes of a perspective or orthographic projection.
    Matrix4x4f& AdjustDepthRange(float zNear, float zFar);

    // this = this · diag(s, 1)
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this · T(v)
    Matrix4x4f& Translate(const Vector3f& v);
    // this = this · b; b may be this matrix.
    Matrix4x4f& operator*=(const Matrix4x4f& b);
    Matrix4x4f& Transpose();

    // Full 4x4 determinant, evaluated in double precision.
    float GetDeterminant() const;

    // Both inverses return false with an all-zero output for a singular matrix.
    static bool Invert_Full(const Matrix4x4f& m, Matrix4x4f& out);
    // For affine matrices; the bottom row of m is ignored.
    static bool Invert_General3D(const Matrix4x4f& m, Matrix4x4f& out);

    static const Matrix4x4f identity;
};

inline constexpr Matrix4x4f Matrix4x4f::identity{};

// out = a · b for two affine matrices; out must differ from a and b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = kDefaultCompareEpsilon);

// Column lengths; x negated for a mirroring (negative-determinant) 3x3 block.
Vector3f GetLossyScale(const Matrix4x4f& m);

enum MatrixScaleClass
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2
};
int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance);

FrustumPlanes DecomposeProjection(const Matrix4x4f& m);

// Apply the 3x3 block (and, for 3x4, the translation) to arrays of Vector3f; strides in bytes.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count);
