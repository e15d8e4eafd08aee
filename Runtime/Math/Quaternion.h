// Unit quaternions (x, y, z, w; w the real part) for rotations. Products are Hamilton
// products, so in a·b the right factor b acts first; q rotates v as q·v·q*.
#pragma once

#include "Runtime/Math/Vector3.h"

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit Quaternionf(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    constexpr void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    constexpr bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline constexpr Quaternionf operator-(const Quaternionf& a) { return Quaternionf(-a.x, -a.y, -a.z, -a.w); }
inline constexpr Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline constexpr Quaternionf operator*(float s, const Quaternionf& a) { return a * s; }
inline constexpr Quaternionf operator/(const Quaternionf& a, float s) { return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s); }

inline constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline constexpr float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// Identity for a quaternion too short to carry a rotation.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float mag = Magnitude(q);
    return mag < 1e-5f ? Quaternionf::identity() : q / mag;
}
inline constexpr Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline constexpr Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q) / SqrMagnitude(q); }

// q·(v, 0)·q* for a unit quaternion, expanded.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

// Rotation by angle (radians) about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// True when all four components differ by at most epsilon (q and -q are not equal here).
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = kDefaultCompareEpsilon)
{
    return CompareApproximately(a.x, b.x, epsilon) && CompareApproximately(a.y, b.y, epsilon) &&
           CompareApproximately(a.z, b.z, epsilon) && CompareApproximately(a.w, b.w, epsilon);
}

class Matrix3x3f;
class Matrix4x4f;

// Rotation matrix of q (q is not normalised first); the 4x4 form has no translation.
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// Rotation of an orthonormal 3x3 block as a unit quaternion.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion4x4(const Matrix4x4f& m);

// Order in which the three axis rotations of an Euler triple are applied; the engine uses
// OrderZXY (z first, then x, then y) everywhere.
enum RotationOrder
{
    OrderXYZ = 0,
    OrderXZY = 1,
    OrderYZX = 2,
    OrderYXZ = 3,
    OrderZXY = 4,
    OrderZYX = 5,
    kRotationOrderCount = 6,
    kDefaultRotationOrder = OrderZXY
};

// Euler angles in radians.
Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order = kDefaultRotationOrder);
// The inverse of EulerToQuaternion for the same order; in gimbal lock one angle becomes 0.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kDefaultRotationOrder);

// Shortest-arc spherical interpolation; nearly equal inputs are interpolated linearly.
Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t);
// Angle in radians of the rotation between a and b.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);

// Rotation part of a matrix that may also carry scale or shear.
Quaternionf ExtractRotation(const Matrix4x4f& m);

// Rotation whose z axis looks along forward with y towards up; false (q untouched) when
// forward or up is degenerate.
bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& q);
// Rotation taking the unit vector from onto the unit vector to.
Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to);
