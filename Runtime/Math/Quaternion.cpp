#include "Runtime/Math/Quaternion.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/SVD3x3.h"

namespace
{
// Writes the rotation into a column-major block whose columns are `stride` floats apart.
void WriteRotation(const Quaternionf& q, float* m, int stride)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float x2 = x * 2.0f, y2 = y * 2.0f, z2 = z * 2.0f;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float wx = w * x2, wy = w * y2, wz = w * z2;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[stride + 0] = xy - wz;
    m[stride + 1] = 1.0f - (xx + zz);
    m[stride + 2] = yz + wx;
    m[2 * stride + 0] = xz + wy;
    m[2 * stride + 1] = yz - wx;
    m[2 * stride + 2] = 1.0f - (xx + yy);
}

// Shoemake's conversion on a column-major 3x3 block read through get(row, column).
template <typename Get>
Quaternionf RotationBlockToQuaternion(Get get)
{
    float q[4];
    const float trace = get(0, 0) + get(1, 1) + get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        s = 0.5f / s;
        q[0] = (get(2, 1) - get(1, 2)) * s;
        q[1] = (get(0, 2) - get(2, 0)) * s;
        q[2] = (get(1, 0) - get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        int i = get(1, 1) > get(0, 0) ? 1 : 0;
        if (get(2, 2) > get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];
        float s = std::sqrt(get(i, i) - get(j, j) - get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q[3] = (get(k, j) - get(j, k)) * s;
        q[j] = (get(j, i) + get(i, j)) * s;
        q[k] = (get(k, i) + get(i, k)) * s;
    }
    return Normalize(Quaternionf(q[0], q[1], q[2], q[3]));
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out)
{
    WriteRotation(q, out.m_Data, 4);
    out.m_Data[3] = out.m_Data[7] = out.m_Data[11] = 0.0f;
    out.m_Data[12] = out.m_Data[13] = out.m_Data[14] = 0.0f;
    out.m_Data[15] = 1.0f;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    WriteRotation(q, out.m_Data, 3);
}

Quaternionf MatrixToQuaternion(const Matrix3x3f& m)
{
    return RotationBlockToQuaternion([&m](int r, int c) { return m.Get(r, c); });
}

Quaternionf MatrixToQuaternion4x4(const Matrix4x4f& m)
{
    return RotationBlockToQuaternion([&m](int r, int c) { return m.Get(r, c); });
}

Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order)
{
    const float sx = std::sin(euler.x * 0.5f), cx = std::cos(euler.x * 0.5f);
    const float sy = std::sin(euler.y * 0.5f), cy = std::cos(euler.y * 0.5f);
    const float sz = std::sin(euler.z * 0.5f), cz = std::cos(euler.z * 0.5f);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    switch (order)
    {
        case OrderXYZ: return (qz * qy) * qx;
        case OrderXZY: return (qy * qz) * qx;
        case OrderYZX: return (qx * qz) * qy;
        case OrderYXZ: return (qz * qx) * qy;
        case OrderZXY: return (qy * qx) * qz;
        case OrderZYX: return (qx * qy) * qz;
        default: break;
    }
    AssertMsg(false, "Invalid rotation order");
    return Quaternionf::identity();
}

namespace
{
// sign · asin(v clamped to -1..1), evaluated in double precision.
float AsinClamped(float sign, float v)
{
    const double clamped = v < -1.0f ? -1.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
    return static_cast<float>(sign * std::asin(clamped));
}

constexpr float kGimbalLockThreshold = 0.499999f;
} // namespace

Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;

    // Each order has one angle from asin of 2·test; at |test| near 1/2 the other two axes line
    // up and only their combination is defined: one of them is set to 0, the other carries it.
    Vector3f e;
    switch (order)
    {
        case OrderXYZ:
        {
            const float test = xz - yw;
            e.y = AsinClamped(-1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
            }
            else
            {
                e.x = 0.0f;
                e.z = std::atan2((xz - yw) * (xw - yz) + (yz + xw) * (xz + yw), (yz + xw) * (xw - yz) - (xz - yw) * (xz + yw));
            }
            break;
        }
        case OrderXZY:
        {
            const float test = xy + zw;
            e.z = AsinClamped(1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
            }
            else
            {
                e.x = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        }
        case OrderYZX:
        {
            const float test = xy - zw;
            e.z = AsinClamped(-1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.x = std::atan2((xy - zw) * (yw - xz) + (xz + yw) * (xy + zw), (xz + yw) * (yw - xz) - (xy - zw) * (xy + zw));
            }
            break;
        }
        case OrderYXZ:
        {
            const float test = yz + xw;
            e.x = AsinClamped(1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
            }
            else
            {
                e.y = 0.0f;
                e.z = std::atan2((yz + xw) * (xz + yw) + (yw - xz) * (yz - xw), (yw - xz) * (xz + yw) - (yz + xw) * (yz - xw));
            }
            break;
        }
        case OrderZXY:
        {
            const float test = yz - xw;
            e.x = AsinClamped(-1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
            }
            else
            {
                e.z = 0.0f;
                e.y = std::atan2((xy + zw) * (yz + xw) + (xw - yz) * (xy - zw), (xw - yz) * (yz + xw) - (xy + zw) * (xy - zw));
            }
            break;
        }
        case OrderZYX:
        {
            const float test = xz + yw;
            e.y = AsinClamped(1.0f, 2.0f * test);
            if (std::fabs(test) < kGimbalLockThreshold)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
            }
            else
            {
                e.z = 0.0f;
                e.x = std::atan2((xz + yw) * (xy + zw) + (zw - xy) * (xz - yw), (zw - xy) * (xy + zw) - (xz + yw) * (xz - yw));
            }
            break;
        }
        default:
            AssertMsg(false, "Invalid rotation order");
            break;
    }
    return e;
}

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& bIn, float t)
{
    Quaternionf b = bIn;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        b = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        return (a * std::sin((1.0f - t) * angle) + b * std::sin(t * angle)) / std::sin(angle);
    }
    const Quaternionf r = a + (b - a) * t;
    return r / std::sqrt(r.w * r.w + (r.z * r.z + (r.y * r.y + r.x * r.x)));
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    return 2.0f * std::acos(std::fmin(std::fabs(Dot(a, b)), 1.0f));
}

bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& q)
{
    Matrix3x3f basis;
    if (!LookRotationToMatrix(forward, up, basis))
        return false;
    q = MatrixToQuaternion(basis);
    return true;
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    return MatrixToQuaternion(m);
}

namespace
{
float ColumnDeterminant(const Vector3f* columns)
{
    return Dot(columns[2], Cross(columns[0], columns[1]));
}

bool IsProperRotationDeterminant(float det)
{
    return std::fabs(1.0f - det) < 1e-6f;
}
} // namespace

Quaternionf ExtractRotation(const Matrix4x4f& m)
{
    Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    const float det = ColumnDeterminant(columns);
    bool usable = IsProperRotationDeterminant(det);
    if (!usable && std::fabs(det) > 1e-6f)
    {
        // A rotation with scale only: unit columns make it a rotation again.
        const math::float4 invLengths = math::Rsqrt(
            math::Float4(SqrMagnitude(columns[0]), SqrMagnitude(columns[1]), SqrMagnitude(columns[2]), 1.0f));
        const Vector3f normalized[3] = {columns[0] * math::GetX(invLengths), columns[1] * math::GetY(invLengths),
                                        columns[2] * math::GetZ(invLengths)};
        if (IsProperRotationDeterminant(ColumnDeterminant(normalized)))
        {
            for (int i = 0; i < 3; ++i)
                columns[i] = normalized[i];
            usable = true;
        }
    }

    Matrix3x3f basis;
    if (usable)
    {
        for (int i = 0; i < 3; ++i)
            basis.SetColumn(i, columns[i]);
    }
    else
    {
        // Shear, mirroring or a degenerate axis: the nearest rotation (polar decomposition).
        math::float3x3 a;
        math::float4* const lanes[3] = {&a.c0, &a.c1, &a.c2};
        for (int i = 0; i < 3; ++i)
            *lanes[i] = math::Float4(columns[i].x, columns[i].y, columns[i].z, 0.0f);
        const math::float4 q = SvdRotation3x3(a);
        QuaternionToMatrix3x3(Quaternionf(math::GetX(q), math::GetY(q), math::GetZ(q), math::GetW(q)), basis);
    }
    return MatrixToQuaternion(basis);
}
