#include "Runtime/Transform/TransformWorldQueries.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const uint32_t kNone = kInvalidNodeIndex;
const float kTolerance = 1e-5f;

struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { DestroyHierarchy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

struct Level
{
    Vector3f t;
    Quaternionf q;
    Vector3f s;
};

// A chain root -> ... -> leaf with the given levels, root first.
HierarchyPtr Chain(const std::vector<Level>& levels)
{
    std::vector<uint32_t> parents;
    for (uint32_t i = 0; i < levels.size(); ++i)
        parents.push_back(i == 0 ? kNone : i - 1);
    HierarchyPtr h(CreateHierarchy(uint32_t(levels.size()), kMemTransform));
    EXPECT_TRUE(FillHierarchyFromPreOrder(*h, parents.data(), uint32_t(parents.size())));
    for (uint32_t i = 0; i < levels.size(); ++i)
        SetLocalTRS(*h, i, levels[i].t, levels[i].q, levels[i].s);
    return h;
}

Quaternionf AxisDegrees(const Vector3f& axis, float degrees) { return AxisAngleToQuaternion(axis, degrees * 3.14159265f / 180.0f); }

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z
                                                    << " " << b.w;
}

// Levels that exercise rotation, non-uniform scale and mirroring together.
std::vector<Level> MixedChain()
{
    return {
        {{1, 2, 3}, AxisDegrees(Normalize(Vector3f(1, 1, 0)), 30), {2, -1, 3}},
        {{0, -1, 4}, AxisDegrees(Vector3f::zAxis, 70), {-1, -1, -1}},
        {{2, 0.5f, -1}, AxisDegrees(Normalize(Vector3f(0, 1, 2)), -45), {0.5f, 2, 1}},
    };
}
}

TEST(TransformWorldQueriesTests, ChildOfRotatedScaledParent)
{
    HierarchyPtr h = Chain({{{0, 0, 5}, AxisDegrees(Vector3f::yAxis, 90), {2, 2, 2}}, {{1, 0, 0}, Quaternionf::identity(), {1, 1, 1}}});
    ExpectNear(CalculateGlobalPosition({h.get(), 1}), Vector3f(0, 0, 3));
}

TEST(TransformWorldQueriesTests, MirroredParentFlipsChildRotation)
{
    Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    HierarchyPtr h = Chain({{{0, 0, 0}, Quaternionf::identity(), {-1, 1, 1}}, {{0, 0, 0}, q, {1, 1, 1}}});
    Quaternionf world = CalculateGlobalRotation({h.get(), 1});
    EXPECT_FLOAT_EQ(world.x, q.x);
    EXPECT_FLOAT_EQ(world.y, -q.y);
    EXPECT_FLOAT_EQ(world.z, -q.z);
    EXPECT_FLOAT_EQ(world.w, q.w);
}

TEST(TransformWorldQueriesTests, LossyScaleAndZeroScaleInverse)
{
    HierarchyPtr h = Chain({{{0, 0, 0}, Quaternionf::identity(), {2, 3, 4}}, {{0, 0, 0}, Quaternionf::identity(), {1, 1, 1}}});
    ExpectNear(CalculateLossyScale({h.get(), 1}), Vector3f(2, 3, 4));

    HierarchyPtr flat = Chain({{{1, 2, 3}, Quaternionf::identity(), {0, 1, 1}}});
    Matrix4x4f m;
    CalculateWorldToLocalMatrix({flat.get(), 0}, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m[i])) << i;
    EXPECT_EQ(m.Get(0, 0), 0.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);
    EXPECT_EQ(m.Get(1, 1), 1.0f);
    EXPECT_EQ(m.Get(1, 3), -2.0f);
}

TEST(TransformWorldQueriesTests, QueriesAgreeWithTheWorldMatrix)
{
    HierarchyPtr h = Chain(MixedChain());
    TransformAccess leaf{h.get(), 2};
    Matrix4x4f localToWorld, worldToLocal;
    CalculateLocalToWorldMatrix(leaf, localToWorld);
    CalculateWorldToLocalMatrix(leaf, worldToLocal);

    ExpectNear(CalculateGlobalPosition(leaf), localToWorld.GetPosition());
    const Vector3f samples[] = {{0, 0, 0}, {1, -2, 0.5f}, {-3, 4, 7}};
    for (const Vector3f& p : samples)
    {
        Vector3f world = TransformPointAccess(leaf, p);
        ExpectNear(world, localToWorld.MultiplyPoint3(p), 1e-4f);
        ExpectNear(TransformVectorAccess(leaf, p), localToWorld.MultiplyVector3(p), 1e-4f);
        ExpectNear(worldToLocal.MultiplyPoint3(world), p, 1e-4f);
        ExpectNear(InverseTransformPointAccess(leaf, world), p, 1e-4f);
        Vector3f direction = TransformDirectionAccess(leaf, p);
        EXPECT_NEAR(Magnitude(direction), Magnitude(p), 1e-4f) << "scale magnitudes do not enter";
        ExpectNear(InverseTransformDirectionAccess(leaf, direction), p, 1e-4f);
    }

    // World rotation and the scale matrix rebuild the world matrix's 3x3 block.
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(leaf, position, rotation);
    ExpectSameRotation(rotation, CalculateGlobalRotation(leaf));
    ExpectNear(position, CalculateGlobalPosition(leaf));
    Matrix3x3f rotationMatrix;
    QuaternionToMatrix3x3(rotation, rotationMatrix);
    Matrix3x3f rebuilt = rotationMatrix * CalculateWorldScaleMatrix(leaf);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rebuilt.Get(r, c), localToWorld.Get(r, c), 1e-4f);

    Matrix4x4f noScale, noScaleInverse;
    CalculateLocalToWorldMatrixNoScale(leaf, noScale);
    CalculateWorldToLocalMatrixNoScale(leaf, noScaleInverse);
    ExpectNear(noScaleInverse.MultiplyPoint3(noScale.MultiplyPoint3(Vector3f(1, 2, 3))), Vector3f(1, 2, 3), 1e-4f);
    ExpectNear(noScale.GetPosition(), position);
}

TEST(TransformWorldQueriesTests, DeepChainsAreWalkedFully)
{
    std::vector<Level> levels(150, Level{{1, 0, 0}, Quaternionf::identity(), {1, 1, 1}});
    HierarchyPtr h = Chain(levels);
    TransformAccess leaf{h.get(), 149};
    ExpectNear(CalculateGlobalPosition(leaf), Vector3f(150, 0, 0));
    ExpectNear(InverseTransformPointAccess(leaf, Vector3f(150, 0, 0)), Vector3f(0, 0, 0));
    ExpectNear(InverseTransformDirectionAccess(leaf, Vector3f(0, 1, 0)), Vector3f(0, 1, 0));
}

TEST(TransformWorldQueriesTests, EulerAnglesFollowTheRotationOrder)
{
    // The same angles in each order equal the math library's composition of axis rotations.
    const Vector3f angles(30, 40, 50);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        SCOPED_TRACE(order);
        Quaternionf fromDegrees = EulerDegreesToQuaternion(angles, RotationOrder(order));
        ExpectSameRotation(fromDegrees, EulerToQuaternion(angles * (3.14159265f / 180.0f), RotationOrder(order)));
        HierarchyPtr h = Chain({{{0, 0, 0}, fromDegrees, {1, 1, 1}}});
        ExpectNear(GetLocalEulerAnglesAccess({h.get(), 0}, RotationOrder(order)), angles, 1e-3f);
    }
    // Z first, then X, then Y.
    Quaternionf zxy = AxisDegrees(Vector3f::yAxis, 40) * AxisDegrees(Vector3f::xAxis, 30) * AxisDegrees(Vector3f::zAxis, 50);
    ExpectSameRotation(EulerDegreesToQuaternion(angles, OrderZXY), zxy);
    ExpectSameRotation(EulerDegreesToQuaternion(Vector3f(90, 0, 0), OrderZXY), EulerDegreesToQuaternion(Vector3f(90, 0, 0), OrderXYZ));
}
