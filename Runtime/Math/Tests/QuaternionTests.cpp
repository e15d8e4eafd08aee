#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Mat3d
{
    double m[3][3];
};

Mat3d Multiply(const Mat3d& a, const Mat3d& b)
{
    Mat3d r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Mat3d AxisRotation(int axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    Mat3d r{};
    r.m[axis][axis] = 1.0;
    r.m[i][i] = c;
    r.m[j][j] = c;
    r.m[j][i] = s;
    r.m[i][j] = -s;
    return r;
}

// Double-precision rotation of an Euler triple; the last factor is applied first.
Mat3d EulerReference(const Vector3f& e, RotationOrder order)
{
    const Mat3d rx = AxisRotation(0, e.x), ry = AxisRotation(1, e.y), rz = AxisRotation(2, e.z);
    switch (order)
    {
        case OrderXYZ: return Multiply(rz, Multiply(ry, rx));
        case OrderXZY: return Multiply(ry, Multiply(rz, rx));
        case OrderYZX: return Multiply(rx, Multiply(rz, ry));
        case OrderYXZ: return Multiply(rz, Multiply(rx, ry));
        case OrderZXY: return Multiply(ry, Multiply(rx, rz));
        default: return Multiply(rx, Multiply(ry, rz));
    }
}

void ExpectRotation(const Quaternionf& q, const Mat3d& reference, float tolerance, const char* what)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), reference.m[r][c], tolerance) << what << " (" << r << ", " << c << ")";
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tolerance;
}

const RotationOrder kOrders[] = {OrderXYZ, OrderXZY, OrderYZX, OrderYXZ, OrderZXY, OrderZYX};

const Vector3f kAngles[] = {
    Vector3f(0.1f, 0.2f, 0.3f),   Vector3f(-1.2f, 0.7f, 2.9f), Vector3f(3.0f, -1.4f, -0.4f),
    Vector3f(0.0f, 0.0f, 0.0f),   Vector3f(1.5f, -1.5f, 1.5f), Vector3f(-3.1f, 1.2f, 0.05f),
    Vector3f(0.9f, 2.5f, -2.0f),
};

TEST(Quaternion, EulerToQuaternionComposesAxisRotationsInOrder)
{
    for (RotationOrder order : kOrders)
        for (const Vector3f& e : kAngles)
            ExpectRotation(EulerToQuaternion(e, order), EulerReference(e, order), 2e-6f, "order");
}

TEST(Quaternion, QuaternionToEulerReproducesTheRotation)
{
    for (RotationOrder order : kOrders)
        for (const Vector3f& e : kAngles)
        {
            const Quaternionf q = EulerToQuaternion(e, order);
            const Vector3f back = QuaternionToEuler(q, order);
            EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), q, 2e-6f)) << "order " << order;
            // Angles within the principal ranges come back unchanged.
            if (std::fabs(e.x) < 1.5f && std::fabs(e.y) < 1.5f && std::fabs(e.z) < 1.5f)
            {
                EXPECT_TRUE(CompareApproximately(back, e, 2e-5f)) << "order " << order;
            }
        }
}

TEST(Quaternion, QuaternionToEulerInGimbalLockZeroesOneAngleAndKeepsTheRotation)
{
    // The asin angle of each order at +-90 degrees, with the heading split over the other two.
    struct Lock
    {
        int asinAxis;
        int zeroAxis;
    };
    const Lock locks[] = {{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 2}, {1, 2}};
    const float headings[][2] = {{0.3f, -0.7f}, {1.1f, 0.4f}, {-2.0f, 2.5f}};
    for (RotationOrder order : kOrders)
        for (float sign : {1.0f, -1.0f})
            for (const auto& h : headings)
            {
                const Lock lock = locks[order];
                Vector3f e;
                e[lock.asinAxis] = sign * kHalfPI;
                e[lock.zeroAxis] = h[0];
                e[3 - lock.asinAxis - lock.zeroAxis] = h[1];
                const Quaternionf q = EulerToQuaternion(e, order);
                const Vector3f back = QuaternionToEuler(q, order);
                EXPECT_EQ(back[lock.zeroAxis], 0.0f) << "order " << order;
                EXPECT_NEAR(back[lock.asinAxis], sign * kHalfPI, 2e-3f) << "order " << order;
                EXPECT_TRUE(SameRotation(EulerToQuaternion(back, order), q, 1e-5f))
                    << "order " << order << " back " << back.x << " " << back.y << " " << back.z;
            }
}

TEST(Quaternion, GimbalLockOfTheEngineOrderCombinesTheHeadings)
{
    const Quaternionf q = EulerToQuaternion(Vector3f(1.5707964f, 0.3f, -0.7f), OrderZXY);
    const Vector3f e = QuaternionToEuler(q, OrderZXY);
    EXPECT_NEAR(e.x, kHalfPI, 1e-3f);
    EXPECT_NEAR(e.y, 1.0f, 1e-4f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_TRUE(SameRotation(EulerToQuaternion(e, OrderZXY), q, 1e-6f));
}

TEST(Quaternion, SlerpTakesTheShortArc)
{
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.3f, 0.5f, 0.7f));
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
        EXPECT_TRUE(CompareApproximately(QuaternionSlerp(q, -q, t), q, 1e-6f)) << t;

    // A wide arc: the angle from a grows linearly with t.
    const Quaternionf a = AxisAngleToQuaternion(Vector3f::yAxis, 0.2f);
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 2.2f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        const Quaternionf r = QuaternionSlerp(a, b, t);
        EXPECT_TRUE(CompareApproximately(r, AxisAngleToQuaternion(Vector3f::yAxis, 0.2f + 2.0f * t), 1e-6f)) << t;
    }
    // Through the negated end: the result lies on the short arc from a to -c.
    const Quaternionf c = -AxisAngleToQuaternion(Vector3f::yAxis, 1.2f);
    EXPECT_TRUE(CompareApproximately(QuaternionSlerp(a, c, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 0.7f), 1e-6f));
}

TEST(Quaternion, SlerpOfCloseRotationsIsNormalisedLinear)
{
    // d = 0.96 exactly between a and b.
    const Quaternionf a(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternionf b(0.28f, 0.0f, 0.0f, 0.96f);
    const Quaternionf r = QuaternionSlerp(a, b, 0.5f);
    EXPECT_TRUE(CompareApproximately(r, Normalize(Quaternionf(0.14f, 0.0f, 0.0f, 0.98f)), 1e-7f));
    EXPECT_NEAR(Magnitude(r), 1.0f, 1e-6f);
}

TEST(Quaternion, AngularDistance)
{
    const Quaternionf a = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.4f);
    const Quaternionf b = a * AxisAngleToQuaternion(Vector3f::xAxis, 1.3f);
    EXPECT_NEAR(AngularDistance(a, b), 1.3f, 1e-5f);
    EXPECT_NEAR(AngularDistance(a, -b), 1.3f, 1e-5f);
    EXPECT_EQ(AngularDistance(a, a * 1.0000001f), 0.0f);
}

TEST(Quaternion, MatrixToQuaternionCoversEveryBranch)
{
    // Positive trace, then the largest diagonal element in x, y and z.
    const Quaternionf cases[] = {
        AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.5f),
        AxisAngleToQuaternion(Normalize(Vector3f(1, 0.1f, 0.2f)), 3.0f),
        AxisAngleToQuaternion(Normalize(Vector3f(0.1f, 1, -0.2f)), 3.0f),
        AxisAngleToQuaternion(Normalize(Vector3f(0.2f, 0.1f, -1)), 3.0f),
        Quaternionf(0, 0, 0, 1),
        Quaternionf(0, 1, 0, 0),
    };
    for (const Quaternionf& q : cases)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        const Quaternionf back = MatrixToQuaternion(m);
        EXPECT_TRUE(SameRotation(back, q, 1e-6f));
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);

        Matrix4x4f m4;
        m4.SetTRS(Vector3f(1, 2, 3), q, Vector3f::one);
        EXPECT_TRUE(SameRotation(MatrixToQuaternion4x4(m4), q, 1e-6f));
    }
}

TEST(Quaternion, LookRotation)
{
    const Vector3f forward = Normalize(Vector3f(1, -0.5f, 2));
    Quaternionf q;
    ASSERT_TRUE(LookRotation(forward * 3.0f, Vector3f::yAxis, q));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), forward, 1e-6f));
    EXPECT_NEAR(RotateVectorByQuat(q, Vector3f::xAxis).y, 0.0f, 1e-6f); // no roll

    const Quaternionf marker(1, 2, 3, 4);
    Quaternionf untouched = marker;
    EXPECT_FALSE(LookRotation(Vector3f::zero, Vector3f::yAxis, untouched));
    EXPECT_FALSE(LookRotation(Vector3f::yAxis, Vector3f::yAxis * 2.0f, untouched));
    EXPECT_EQ(untouched, marker);
}

TEST(Quaternion, FromToRotationQuaternion)
{
    const Vector3f pairs[][2] = {
        {Vector3f::xAxis, Vector3f::yAxis},
        {Normalize(Vector3f(1, 1, 0)), Normalize(Vector3f(0, -1, 3))},
        {Vector3f::zAxis, -Vector3f::zAxis},
        {Vector3f::yAxis, Vector3f::yAxis},
    };
    for (const auto& p : pairs)
    {
        const Quaternionf q = FromToRotationQuaternion(p[0], p[1]);
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, p[0]), p[1], 1e-6f));
    }
}
} // namespace

namespace
{
Matrix4x4f RotationTimes(const Quaternionf& q, const Matrix3x3f& s)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    Matrix4x4f m(r * s);
    m.SetPosition(Vector3f(5, -6, 7)); // translation plays no part
    return m;
}

TEST(Quaternion, ExtractRotationRemovesScaleShearAndDegenerateAxes)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.6f, 0.2f, 0.7f));
    const Matrix3x3f factors[] = {
        Matrix3x3f::identity,
        Matrix3x3f(2, 0, 0, 0, 3, 0, 0, 0, 4),           // scale
        Matrix3x3f(1e-3f, 0, 0, 0, 1e-3f, 0, 0, 0, 1e-3f), // small uniform scale
        Matrix3x3f(2, 0.5f, 0, 0.5f, 1, 0.3f, 0, 0.3f, 1.5f), // symmetric positive-definite: shear
        Matrix3x3f(2, 0, 0, 0, 3, 0, 0, 0, 0),           // flattened axis
    };
    for (const Matrix3x3f& s : factors)
    {
        const Quaternionf r = ExtractRotation(RotationTimes(q, s));
        EXPECT_TRUE(SameRotation(r, q, 2e-5f)) << r.x << " " << r.y << " " << r.z << " " << r.w;
        EXPECT_NEAR(Magnitude(r), 1.0f, 1e-5f);
    }
}

TEST(Quaternion, ExtractRotationOfAMirrorKeepsTheReflectionOnTheSmallestAxis)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.5f, -0.4f, 0.6f));
    const Quaternionf r = ExtractRotation(RotationTimes(q, Matrix3x3f(2, 0, 0, 0, 3, 0, 0, 0, -4)));
    // R·diag(-1, 1, -1): a half turn about y after q.
    EXPECT_TRUE(SameRotation(r, q * Quaternionf(0, 1, 0, 0), 2e-5f)) << r.x << " " << r.y << " " << r.z << " " << r.w;
}
} // namespace
