#include "Runtime/Transform/TransformWorldQueries.h"

#include <cmath>

namespace
{
inline Vector3f LevelPosition(const TransformHierarchy& h, uint32_t node)
{
    const Vector4f& t = h.localTransforms[node].t;
    return Vector3f(t.x, t.y, t.z);
}

inline Vector3f LevelScale(const TransformHierarchy& h, uint32_t node)
{
    const Vector4f& s = h.localTransforms[node].s;
    return Vector3f(s.x, s.y, s.z);
}

inline const Quaternionf& LevelRotation(const TransformHierarchy& h, uint32_t node) { return h.localTransforms[node].q; }

inline float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// p in the level's space to the parent's space.
inline Vector3f ApplyLevel(const TransformHierarchy& h, uint32_t node, const Vector3f& p)
{
    return LevelPosition(h, node) + RotateVectorByQuat(LevelRotation(h, node), Scale(LevelScale(h, node), p));
}

inline float SafeReciprocal(float v) { return std::fabs(v) < 1e-9f ? 0.0f : 1.0f / v; }

inline Vector3f InverseScale(const Vector3f& s) { return Vector3f(SafeReciprocal(s.x), SafeReciprocal(s.y), SafeReciprocal(s.z)); }

// p in the parent's space to the level's space.
inline Vector3f ApplyLevelInverse(const TransformHierarchy& h, uint32_t node, const Vector3f& p)
{
    return Scale(InverseScale(LevelScale(h, node)), RotateVectorByQuat(Conjugate(LevelRotation(h, node)), p - LevelPosition(h, node)));
}

inline Vector3f FlipByScaleSigns(const Vector3f& d, const Vector3f& s)
{
    return Vector3f(s.x < 0.0f ? -d.x : d.x, s.y < 0.0f ? -d.y : d.y, s.z < 0.0f ? -d.z : d.z);
}

void LevelMatrix(const TransformHierarchy& h, uint32_t node, Matrix4x4f& out)
{
    out.SetTRS(LevelPosition(h, node), LevelRotation(h, node), LevelScale(h, node));
}

// diag(1/S) · R^T · translate(-T)
void LevelInverseMatrix(const TransformHierarchy& h, uint32_t node, Matrix4x4f& out)
{
    Vector3f inverseScale = InverseScale(LevelScale(h, node));
    QuaternionToMatrix(Conjugate(LevelRotation(h, node)), out);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) *= (&inverseScale.x)[r];
    out.SetPosition(out.MultiplyVector3(-LevelPosition(h, node)));
}
}

Quaternionf MirrorAdjustRotation(const Quaternionf& q, const Vector3f& parentScale)
{
    float sx = SignOf(parentScale.x);
    float sy = SignOf(parentScale.y);
    float sz = SignOf(parentScale.z);
    return Quaternionf(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
}

Vector3f CalculateGlobalPosition(const TransformAccess& access)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = LevelPosition(h, access.index);
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
        p = ApplyLevel(h, i, p);
    return p;
}

Quaternionf CalculateGlobalRotation(const TransformAccess& access)
{
    const TransformHierarchy& h = *access.hierarchy;
    Quaternionf q = LevelRotation(h, access.index);
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
        q = LevelRotation(h, i) * MirrorAdjustRotation(q, LevelScale(h, i));
    return q;
}

void CalculateGlobalPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = LevelPosition(h, access.index);
    Quaternionf q = LevelRotation(h, access.index);
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
    {
        p = ApplyLevel(h, i, p);
        q = LevelRotation(h, i) * MirrorAdjustRotation(q, LevelScale(h, i));
    }
    position = p;
    rotation = q;
}

void CalculateLocalToWorldMatrix(const TransformAccess& access, Matrix4x4f& out)
{
    const TransformHierarchy& h = *access.hierarchy;
    LevelMatrix(h, access.index, out);
    Matrix4x4f level;
    Matrix4x4f product;
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
    {
        LevelMatrix(h, i, level);
        MultiplyMatrices3x4(level, out, product);
        out = product;
    }
}

void CalculateWorldToLocalMatrix(const TransformAccess& access, Matrix4x4f& out)
{
    const TransformHierarchy& h = *access.hierarchy;
    LevelInverseMatrix(h, access.index, out);
    Matrix4x4f level;
    Matrix4x4f product;
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
    {
        LevelInverseMatrix(h, i, level);
        MultiplyMatrices3x4(out, level, product);
        out = product;
    }
}

void CalculateLocalToWorldMatrixNoScale(const TransformAccess& access, Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(access, position, rotation);
    out.SetTR(position, rotation);
}

void CalculateWorldToLocalMatrixNoScale(const TransformAccess& access, Matrix4x4f& out)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(access, position, rotation);
    out.SetTR(Vector3f::zero, rotation);
    out.Transpose();
    out.SetPosition(-out.MultiplyVector3(position));
}

Matrix3x3f CalculateWorldScaleMatrix(const TransformAccess& access)
{
    Matrix4x4f world;
    CalculateLocalToWorldMatrix(access, world);
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Conjugate(CalculateGlobalRotation(access)), inverseRotation);
    return inverseRotation * Matrix3x3f(world);
}

Vector3f CalculateLossyScale(const TransformAccess& access)
{
    Matrix3x3f m = CalculateWorldScaleMatrix(access);
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f TransformPointAccess(const TransformAccess& access, const Vector3f& point)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = point;
    for (uint32_t i = access.index; i != kInvalidNodeIndex; i = h.parentIndices[i])
        p = ApplyLevel(h, i, p);
    return p;
}

Vector3f TransformVectorAccess(const TransformAccess& access, const Vector3f& vector)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f v = vector;
    for (uint32_t i = access.index; i != kInvalidNodeIndex; i = h.parentIndices[i])
        v = RotateVectorByQuat(LevelRotation(h, i), Scale(LevelScale(h, i), v));
    return v;
}

Vector3f TransformDirectionAccess(const TransformAccess& access, const Vector3f& direction)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f d = RotateVectorByQuat(LevelRotation(h, access.index), direction);
    for (uint32_t i = h.parentIndices[access.index]; i != kInvalidNodeIndex; i = h.parentIndices[i])
        d = RotateVectorByQuat(LevelRotation(h, i), FlipByScaleSigns(d, LevelScale(h, i)));
    return d;
}

namespace
{
// The chain from the root down to the node; depth is bounded by the node count.
template <typename Visit>
void VisitFromRoot(const TransformHierarchy& h, uint32_t node, Visit visit)
{
    uint32_t chain[64];
    uint32_t depth = 0;
    uint32_t i = node;
    while (i != kInvalidNodeIndex)
    {
        if (depth == 64)
        {
            // Deep chains: recurse on the part above, then continue below it.
            VisitFromRoot(h, i, visit);
            break;
        }
        chain[depth++] = i;
        i = h.parentIndices[i];
    }
    while (depth > 0)
        visit(chain[--depth]);
}
}

Vector3f InverseTransformPointAccess(const TransformAccess& access, const Vector3f& point)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f p = point;
    VisitFromRoot(h, access.index, [&](uint32_t i) { p = ApplyLevelInverse(h, i, p); });
    return p;
}

Vector3f InverseTransformDirectionAccess(const TransformAccess& access, const Vector3f& direction)
{
    const TransformHierarchy& h = *access.hierarchy;
    Vector3f d = direction;
    VisitFromRoot(h, access.index, [&](uint32_t i) {
        d = RotateVectorByQuat(Conjugate(LevelRotation(h, i)), d);
        if (i != access.index)
            d = FlipByScaleSigns(d, LevelScale(h, i));
    });
    return d;
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees, RotationOrder order)
{
    const float kHalfRadians = 3.14159265358979f / 180.0f * 0.5f;
    float sx = std::sin(degrees.x * kHalfRadians), cx = std::cos(degrees.x * kHalfRadians);
    float sy = std::sin(degrees.y * kHalfRadians), cy = std::cos(degrees.y * kHalfRadians);
    float sz = std::sin(degrees.z * kHalfRadians), cz = std::cos(degrees.z * kHalfRadians);
    const float a[4] = {sx * cy * cz, sx * cy * sz, cx * cy * sz, cx * cy * cz};
    const float b[4] = {cx * sy * sz, cx * sy * cz, sx * sy * cz, sx * sy * sz};
    static const float kSigns[kRotationOrderCount][2][4] = {
        {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
        {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
    };
    int o = order >= 0 && order < kRotationOrderCount ? order : kDefaultRotationOrder;
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = kSigns[o][0][i] * a[i] + kSigns[o][1][i] * b[i];
    return Quaternionf(r[0], r[1], r[2], r[3]);
}

Vector3f GetLocalEulerAnglesAccess(const TransformAccess& access, RotationOrder order)
{
    Vector3f radians = QuaternionToEuler(access.hierarchy->localTransforms[access.index].q, order);
    return radians * 57.29578f;
}
