#include "Runtime/Math/Matrix3x3.h"

#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

namespace
{
Matrix3x3f Diagonal(float a, float b, float c)
{
    return Matrix3x3f(a, 0, 0, 0, b, 0, 0, 0, c);
}

std::string Describe(const Matrix3x3f& m)
{
    std::string s;
    for (float v : m.m_Data)
        s += std::to_string(v) + " ";
    return s;
}

TEST(Matrix3x3, FromToRotation)
{
    struct Case
    {
        Vector3f from;
        Vector3f to;
        Matrix3x3f expected;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Diagonal(-1, 1, -1)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Diagonal(1, -1, -1)},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0), Diagonal(1, -1, -1)},
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Matrix3x3f(0, -1, 0, 1, 0, 0, 0, 0, 1)},
        {Vector3f(0.6f, 0.8f, 0), Vector3f(0.6f, 0.8f, 0), Matrix3x3f::identity},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m = Matrix3x3f::zero;
        FromToRotation(c.from, c.to, m);
        EXPECT_TRUE(CompareApproximately(m, c.expected, 1e-6f)) << Describe(m);
    }
}

TEST(Matrix3x3, FromToRotationTakesFromOntoToForGeneralAndOppositeVectors)
{
    const Vector3f pairs[][2] = {
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 0.5f, 1))},
        {Normalize(Vector3f(1, 2, 3)), -Normalize(Vector3f(1, 2, 3))},
        {Normalize(Vector3f(0.3f, -0.1f, 0.9f)), Normalize(Vector3f(0.3f, -0.1f, 0.91f))},
    };
    for (const auto& p : pairs)
    {
        Matrix3x3f m;
        FromToRotation(p[0], p[1], m);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(p[0]), p[1], 1e-5f));
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
    }
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    struct Case
    {
        Vector3f view;
        Vector3f up;
        bool ok;
        Matrix3x3f expected;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), true, Matrix3x3f(0, 0, 1, 0, 1, 0, -1, 0, 0)},
        {Vector3f(0, 0, 2), Vector3f(0, 3, 0), true, Matrix3x3f::identity},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), false, Matrix3x3f::identity},
        {Vector3f(0, 2, 0), Vector3f(0, 1, 0), false, Matrix3x3f::identity},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 0), false, Matrix3x3f::identity},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m = Matrix3x3f::zero;
        EXPECT_EQ(LookRotationToMatrix(c.view, c.up, m), c.ok);
        EXPECT_TRUE(CompareApproximately(m, c.expected, 1e-6f)) << Describe(m);
    }

    // A tilted up vector is made orthogonal to the view direction.
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 1), m));
    EXPECT_TRUE(CompareApproximately(m, Matrix3x3f::identity, 1e-6f));
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    Matrix3x3f singular = Diagonal(2, 0, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(CompareApproximately(singular, Matrix3x3f::zero, 0.0f));

    const Matrix3x3f a(2, -1, 0, 1, 3, 2, 0.5f, 0, -3);
    Matrix3x3f inverse = a;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(CompareApproximately(a * inverse, Matrix3x3f::identity, 1e-6f));

    Matrix3x3f invT = a;
    ASSERT_TRUE(invT.InvertTranspose());
    EXPECT_TRUE(CompareApproximately(invT, inverse.Transpose(), 0.0f));

    // The transpose is applied even when the inversion fails (of the zeros it left).
    Matrix3x3f failed = Diagonal(0, 1, 1);
    EXPECT_FALSE(failed.InvertTranspose());
    EXPECT_TRUE(CompareApproximately(failed, Matrix3x3f::zero, 0.0f));
}

TEST(Matrix3x3, ScaleDeterminantAndTranspose)
{
    Matrix3x3f m;
    m.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(m, Diagonal(2, 3, 4), 0.0f));
    EXPECT_EQ(m.GetDeterminant(), 24.0f);

    Matrix3x3f general(1, 2, 3, 4, 5, 6, 7, 8, 10);
    EXPECT_NEAR(general.GetDeterminant(), -3.0f, 1e-5f);
    general.Transpose();
    EXPECT_EQ(general.Get(0, 1), 4.0f);
    EXPECT_EQ(general.Get(2, 1), 6.0f);
    EXPECT_NEAR(general.GetDeterminant(), -3.0f, 1e-5f);

    Matrix3x3f product(1, 2, 3, 4, 5, 6, 7, 8, 10);
    product *= Diagonal(1, 10, 100);
    EXPECT_EQ(product.Get(1, 2), 600.0f);
    EXPECT_EQ(product.Get(2, 1), 80.0f);
}

TEST(Matrix3x3, AxisAngleMatchesTheQuaternionRotation)
{
    const Vector3f axes[] = {Vector3f::xAxis, Normalize(Vector3f(1, -2, 0.5f)), Normalize(Vector3f(-0.3f, 0.1f, 0.9f))};
    const float angles[] = {0.0f, 0.7f, -2.5f, kPI};
    for (const Vector3f& axis : axes)
        for (float angle : angles)
        {
            Matrix3x3f m;
            m.SetAxisAngle(axis, angle);
            Matrix3x3f expected;
            QuaternionToMatrix3x3(AxisAngleToQuaternion(axis, angle), expected);
            EXPECT_TRUE(CompareApproximately(m, expected, 2e-6f)) << angle << ": " << Describe(m);
        }
}
} // namespace
