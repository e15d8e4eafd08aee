#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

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
