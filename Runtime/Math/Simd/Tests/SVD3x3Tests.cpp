#include "Runtime/Math/Simd/SVD3x3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace math;

namespace
{
// Row-major double 3×3 for the references.
using M3 = std::array<std::array<double, 3>, 3>;

M3 Mul(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}
M3 Transposed(const M3& a)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[j][i];
    return r;
}
M3 Diag(double a, double b, double c) { return M3{{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}; }
M3 AxisAngle(double x, double y, double z, double angle)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return M3{{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
               {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
               {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}
M3 Inverse(const M3& m)
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    M3 r;
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}
// Garbage in the w lanes: the routines must ignore it.
float3x3 ToColumns(const M3& m)
{
    return {Float4(float(m[0][0]), float(m[1][0]), float(m[2][0]), 123.0f),
            Float4(float(m[0][1]), float(m[1][1]), float(m[2][1]), -7.0f),
            Float4(float(m[0][2]), float(m[1][2]), float(m[2][2]), 1e30f)};
}
M3 FromColumns(const float3x3& c)
{
    const float4 cols[3] = {c.c0, c.c1, c.c2};
    M3 r;
    for (int j = 0; j < 3; ++j)
    {
        float v[4];
        Store(v, cols[j]);
        for (int i = 0; i < 3; ++i)
            r[i][j] = v[i];
    }
    return r;
}
M3 QuaternionMatrix(float4 q)
{
    float v[4];
    Store(v, q);
    const double x = v[0], y = v[1], z = v[2], w = v[3];
    return M3{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}
double MaxAbs(const M3& m)
{
    double r = 0;
    for (const auto& row : m)
        for (double v : row)
            r = std::max(r, std::fabs(v));
    return r;
}
void ExpectNear(const M3& actual, const M3& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance) << "element (" << i << ", " << j << ")";
}

const M3 kRotation = AxisAngle(0.3, -0.8, 0.5, 1.1);
} // namespace

TEST(SVD3x3, InverseOfWellConditionedMatricesMatchesTheOrdinaryInverse)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> element(-3.0, 3.0);
    int tested = 0;
    while (tested < 200)
    {
        M3 m;
        for (auto& row : m)
            for (double& v : row)
                v = element(random);
        // Keep the condition number moderate.
        const M3 inverse = Inverse(m);
        if (MaxAbs(inverse) * MaxAbs(m) > 50.0)
            continue;
        ++tested;
        const float3x3 result = SvdInverse3x3(ToColumns(m));
        ExpectNear(FromColumns(result), inverse, 1e-5 * MaxAbs(inverse));
        EXPECT_EQ(GetW(result.c0), 0.0f);
        EXPECT_EQ(GetW(result.c1), 0.0f);
        EXPECT_EQ(GetW(result.c2), 0.0f);
    }
}

TEST(SVD3x3, InverseOfSingularMatricesIsThePseudoInverse)
{
    struct Case
    {
        const char* name;
        M3 a;
        M3 expected;
    };
    const Case cases[] = {
        {"rank two", Mul(kRotation, Diag(2, 3, 0)), Mul(Diag(0.5, 1.0 / 3, 0), Transposed(kRotation))},
        {"tiny singular value", Mul(kRotation, Diag(2, 3, 1e-7)), Mul(Diag(0.5, 1.0 / 3, 0), Transposed(kRotation))},
        {"rank one", Mul(kRotation, Diag(0, 0, 4)), Mul(Diag(0, 0, 0.25), Transposed(kRotation))},
        {"zero", Diag(0, 0, 0), Diag(0, 0, 0)},
        {"identity", Diag(1, 1, 1), Diag(1, 1, 1)},
        {"permutation with mirror", M3{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, M3{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectNear(FromColumns(SvdInverse3x3(ToColumns(c.a))), c.expected, 2e-5);
    }
}

TEST(SVD3x3, RotationIsThePolarRotation)
{
    const M3 shear = M3{{{2.0, 0.5, 0.2}, {0.5, 1.5, -0.3}, {0.2, -0.3, 0.8}}}; // symmetric positive definite
    struct Case
    {
        const char* name;
        M3 a;
        M3 expected;
    };
    const Case cases[] = {
        {"pure rotation", kRotation, kRotation},
        {"identity", Diag(1, 1, 1), Diag(1, 1, 1)},
        {"scale", Mul(kRotation, Diag(0.5, 4, 2)), kRotation},
        {"equal scales", Mul(kRotation, Diag(3, 3, 3)), kRotation},
        {"scale with shear", Mul(kRotation, shear), kRotation},
        {"rank two", Mul(kRotation, Diag(2, 3, 0)), kRotation},
        {"half turn", AxisAngle(1, 0, 0, M_PI), AxisAngle(1, 0, 0, M_PI)},
        {"mirrored", Mul(kRotation, Diag(2, 3, -4)), Mul(kRotation, Diag(-1, 1, -1))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float4 q = SvdRotation3x3(ToColumns(c.a));
        EXPECT_NEAR(GetX(Dot4(q, q)), 1.0f, 1e-5f);
        ExpectNear(QuaternionMatrix(q), c.expected, 2e-5);
    }
}

TEST(SVD3x3, RotationOfRandomMatricesReconstructsTheMatrix)
{
    // A = R·P with P = Rᵀ·A symmetric: the polar factor is symmetric whatever A is.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> element(-2.0, 2.0);
    for (int i = 0; i < 200; ++i)
    {
        M3 m;
        for (auto& row : m)
            for (double& v : row)
                v = element(random);
        const M3 r = QuaternionMatrix(SvdRotation3x3(ToColumns(m)));
        const M3 p = Mul(Transposed(r), m);
        const double scale = MaxAbs(m);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < a; ++b)
                EXPECT_NEAR(p[a][b], p[b][a], 1e-4 * scale);
        ExpectNear(Mul(Transposed(r), r), Diag(1, 1, 1), 1e-5);
    }
}
