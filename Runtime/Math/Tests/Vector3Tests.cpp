#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

namespace
{
TEST(Vector3, OrthoNormalVectorIsPerpendicularUnit)
{
    const Vector3f normals[] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis, Normalize(Vector3f(1, 2, 3)),
                                Normalize(Vector3f(0.1f, -0.2f, -0.97f))};
    for (const Vector3f& n : normals)
    {
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
    EXPECT_EQ(OrthoNormalVector(Vector3f::zAxis), Vector3f(0, -1, 0));
    EXPECT_EQ(OrthoNormalVector(Vector3f::xAxis), Vector3f(0, 1, 0));
}

TEST(Vector3, OrthoNormalize)
{
    struct Case
    {
        Vector3f normal, tangent;
        Vector3f expectedNormal, expectedTangent;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(1, 0, 0), OrthoNormalVector(Vector3f::xAxis)},
        {Vector3f(0, 2, 0), Vector3f(0, -5, 0), Vector3f(0, 1, 0), OrthoNormalVector(Vector3f::yAxis)},
        {Vector3f(0, 0, 3), Vector3f(2, 0, 7), Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Vector3f n = c.normal, t = c.tangent;
        OrthoNormalize(n, t);
        EXPECT_TRUE(CompareApproximately(n, c.expectedNormal, 1e-6f));
        EXPECT_TRUE(CompareApproximately(t, c.expectedTangent, 1e-6f));
    }
    Vector3f n(1, 2, 3), t(-2, 0.5f, 1);
    OrthoNormalize(n, t);
    EXPECT_NEAR(Dot(n, t), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(t), 1.0f, 1e-6f);
}

TEST(Vector3, SlerpVector)
{
    // Opposite vectors of lengths 1 and 3: halfway is perpendicular with length 2.
    const Vector3f half = SlerpVector(Vector3f(1, 0, 0), Vector3f(-3, 0, 0), 0.5f);
    EXPECT_NEAR(Magnitude(half), 2.0f, 1e-5f);
    EXPECT_NEAR(half.x, 0.0f, 1e-5f);

    // Quarter turn from x (length 2) to y (length 4).
    const Vector3f v = SlerpVector(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5f);
    EXPECT_TRUE(CompareApproximately(v, Vector3f(3, 3, 0) / std::sqrt(2.0f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(SlerpVector(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 1.0f), Vector3f(0, 4, 0), 1e-5f));

    // Degenerate or parallel inputs interpolate linearly.
    EXPECT_EQ(SlerpVector(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0));
    EXPECT_EQ(SlerpVector(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0));
}

TEST(Vector3, NormalizeRobust)
{
    struct Case
    {
        Vector3f in;
        float epsilon;
        Vector3f expected;
        float expectedInvLength;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), 1e-5f, Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, -1e-6f, 0), 1e-5f, Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e30f, 1e30f, 0), 1e-5f, Vector3f(0.70710677f, 0.70710677f, 0), 0.70710677f / 1e30f},
        {Vector3f(-4, 0, 3), 1e-5f, Vector3f(-0.8f, 0, 0.6f), 0.2f},
        {Vector3f(0, -2, 1e-7f), 1e-5f, Vector3f(0, -1, 0), 0.5f},
        {Vector3f(1e-20f, 0, 0), 0.0f, Vector3f(1, 0, 0), 1e20f},
    };
    for (const Case& c : cases)
    {
        float invLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.in, invLength, c.epsilon);
        EXPECT_TRUE(CompareApproximately(r, c.expected, 1e-6f)) << r.x << " " << r.y << " " << r.z;
        EXPECT_FLOAT_EQ(invLength, c.expectedInvLength);
    }
}
} // namespace
