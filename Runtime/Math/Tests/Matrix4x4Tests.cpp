#include "Runtime/Math/Matrix4x4.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Double-precision reference product of two column-major matrices.
void ReferenceProduct(const float* a, const float* b, double* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a[r + 4 * k]) * b[k + 4 * c];
            out[r + 4 * c] = sum;
        }
}

Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

void ExpectInverse(const Matrix4x4f& m, const Matrix4x4f& inverse, double tolerance)
{
    double product[16];
    ReferenceProduct(m.m_Data, inverse.m_Data, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0 : 0.0, tolerance) << "element " << i;
}

const Matrix4x4f kGeneral = FromRows({2, -1, 0, 3, 1, 4, 2, -2, 0.5f, 0, -3, 1, 1, 2, 1, 5});

TEST(Matrix4x4, InvertFullGivesTheInverseOfGeneralAndPermutationMatrices)
{
    const Matrix4x4f permutation = FromRows({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0});
    Matrix4x4f withDiagonalZeros = FromRows({0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, -1, 0, 0, 5, 0});
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // Without row exchanges the tiny leading pivot would wipe out the other rows in float.
    const Matrix4x4f tinyPivot = FromRows({1e-7f, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix4x4f cases[] = {kGeneral, permutation, withDiagonalZeros, perspective, tinyPivot, Matrix4x4f::identity};
    for (const Matrix4x4f& m : cases)
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(m, inverse));
        ExpectInverse(m, inverse, 1e-5);
    }
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert_Full(permutation, inverse));
    Matrix4x4f transposed = permutation;
    EXPECT_TRUE(CompareApproximately(inverse, transposed.Transpose(), 0.0f));
}

TEST(Matrix4x4, InvertFullOfSingularMatrixFailsWithZeroOutput)
{
    Matrix4x4f zeroColumn = kGeneral;
    for (int r = 0; r < 4; ++r)
        zeroColumn.Get(r, 2) = 0.0f;
    Matrix4x4f repeatedRow = kGeneral;
    for (int c = 0; c < 4; ++c)
        repeatedRow.Get(3, c) = repeatedRow.Get(1, c);
    for (const Matrix4x4f& m : {zeroColumn, repeatedRow, Matrix4x4f().SetZero()})
    {
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(Matrix4x4f::Invert_Full(m, out));
        for (float v : out.m_Data)
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(Matrix4x4, InvertGeneral3DInvertsAffineTransforms)
{
    const Vector3f t(1, -2, 3);
    const Quaternionf q = Normalize(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    Matrix4x4f m;
    m.SetTRS(t, q, Vector3f(2, 2, 2));
    m.m_Data[3] = 7.0f; // bottom row is ignored
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert_General3D(m, inverse));

    // The inverse transform: scale 1/2, rotation q*, translation -(q*·t)/2.
    const Quaternionf qi = Conjugate(q);
    Matrix4x4f expected;
    expected.SetTRS(-RotateVectorByQuat(qi, t) * 0.5f, qi, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(CompareApproximately(inverse, expected, 1e-6f));
    EXPECT_EQ(inverse.m_Data[3], 0.0f);
    EXPECT_EQ(inverse.m_Data[15], 1.0f);
}

TEST(Matrix4x4, InvertGeneral3DRejectsNearlySingularBlocks)
{
    struct Case
    {
        float scaleX;
        bool invertible;
    };
    const Case cases[] = {{1e-9f, true}, {1e-12f, true}, {1e-13f, false}, {0.0f, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(c.scaleX, 1, 1));
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_EQ(Matrix4x4f::Invert_General3D(m, out), c.invertible) << c.scaleX;
        if (!c.invertible)
        {
            for (float v : out.m_Data)
                EXPECT_EQ(v, 0.0f);
        }
        else
            EXPECT_FLOAT_EQ(out.m_Data[0], 1.0f / c.scaleX);
    }
}

TEST(Matrix4x4, ProductsMatchDoubleReferenceAndAllowAliasing)
{
    Matrix4x4f b;
    b.SetTRS(Vector3f(4, 5, 6), Normalize(Quaternionf(1, 2, 3, 4)), Vector3f(1, 2, 3));
    double reference[16];
    ReferenceProduct(kGeneral.m_Data, b.m_Data, reference);
    const Matrix4x4f product = kGeneral * b;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], reference[i], 1e-5 * (1.0 + std::fabs(reference[i])));

    ReferenceProduct(kGeneral.m_Data, kGeneral.m_Data, reference);
    Matrix4x4f self = kGeneral;
    self *= self;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(self[i], reference[i], 1e-5 * (1.0 + std::fabs(reference[i])));

    Matrix4x4f a;
    a.SetTRS(Vector3f(-1, 0, 2), Normalize(Quaternionf(-1, 0, 2, 3)), Vector3f(2, 1, 1));
    Matrix4x4f affine;
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(CompareApproximately(affine, a * b, 1e-5f));
}

TEST(Matrix4x4, ScaleAndTranslateMultiplyOnTheRight)
{
    Matrix4x4f base;
    base.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(1, 2, 1));
    base.m_Data[3] = 0.5f; // a non-affine row must be carried along too

    Matrix4x4f scaled = base;
    scaled.Scale(Vector3f(2, 3, 4));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(scaled, base * scale, 1e-6f));

    Matrix4x4f translated = base;
    translated.Translate(Vector3f(-1, 5, 2));
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-1, 5, 2));
    EXPECT_TRUE(CompareApproximately(translated, base * translation, 1e-5f));
}

TEST(Matrix4x4, TRInverseUndoesTR)
{
    const Vector3f t(3, -4, 5);
    const Quaternionf q = Normalize(Quaternionf(0.5f, -0.1f, 0.3f, 0.6f));
    Matrix4x4f tr, inverse;
    tr.SetTR(t, q);
    inverse.SetTRInverse(t, q);
    EXPECT_TRUE(CompareApproximately(inverse * tr, Matrix4x4f::identity, 1e-5f));
    EXPECT_TRUE(CompareApproximately(tr.MultiplyPoint3(Vector3f::zero), t, 0.0f));
}

TEST(Matrix4x4, BasisSetters)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), t(10, 11, 12);
    Matrix4x4f m;
    m.SetBasisAndTranslation(t, x, y, z);
    EXPECT_EQ(m.GetAxisX(), x);
    EXPECT_EQ(m.GetAxisZ(), z);
    EXPECT_EQ(m.GetPosition(), t);
    EXPECT_EQ(m.GetRow(3), Vector4f(0, 0, 0, 1));
    m.SetBasisTransposed(x, y, z);
    EXPECT_EQ(m.GetRow(1).xyz(), y);
    EXPECT_EQ(m.GetPosition(), Vector3f::zero);
}

TEST(Matrix4x4, DeterminantOfKnownMatrices)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(5, 6, 7), Normalize(Quaternionf(1, 1, 0, 1)), Vector3f(2, 3, 4));
    EXPECT_NEAR(m.GetDeterminant(), 24.0f, 1e-4f);
    // Row-major {2,-1,0,3; 1,4,2,-2; 0.5,0,-3,1; 1,2,1,5}, exact value -152.
    EXPECT_NEAR(kGeneral.GetDeterminant(), -152.0f, 1e-4f);
    const Matrix4x4f swapped = FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(swapped.GetDeterminant(), -1.0f);
}

TEST(Matrix4x4, ProjectionsFollowTheOpenGLConvention)
{
    Matrix4x4f p;
    p.SetPerspective(90.0f, 2.0f, 1.0f, 10.0f);
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(p[15], 0.0f);
    // Near plane maps to -1, far plane to +1, looking down -z.
    Vector3f clip;
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), clip));
    EXPECT_NEAR(clip.z, -1.0f, 1e-6f);
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -10), clip));
    EXPECT_NEAR(clip.z, 1.0f, 1e-6f);

    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 1, 0.5f, 4.5f);
    EXPECT_TRUE(CompareApproximately(o.MultiplyPoint3(Vector3f(2, 1, -4.5f)), Vector3f(1, 1, 1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(o.MultiplyPoint3(Vector3f(-2, -1, -0.5f)), Vector3f(-1, -1, -1), 1e-6f));
}

TEST(Matrix4x4, DecomposeProjectionRecoversThePlanes)
{
    struct Case
    {
        bool perspective;
        FrustumPlanes planes;
    };
    const Case cases[] = {
        {true, {-1, 2, -3, 4, 0.5f, 100}},
        {true, {-0.2f, 0.2f, -0.1f, 0.1f, 0.3f, 1000}},
        {false, {-1, 2, -3, 4, 0.5f, 100}},
        {false, {0, 1920, 0, 1080, -1, 1}},
    };
    for (const Case& c : cases)
    {
        const FrustumPlanes& in = c.planes;
        Matrix4x4f m;
        if (c.perspective)
            m.SetFrustum(in.left, in.right, in.bottom, in.top, in.zNear, in.zFar);
        else
            m.SetOrtho(in.left, in.right, in.bottom, in.top, in.zNear, in.zFar);
        const FrustumPlanes out = DecomposeProjection(m);
        const float values[6][2] = {{in.left, out.left}, {in.right, out.right}, {in.bottom, out.bottom},
                                    {in.top, out.top}, {in.zNear, out.zNear}, {in.zFar, out.zFar}};
        for (const auto& v : values)
            // far/near of 3000 magnifies the rounding of the far plane.
            EXPECT_NEAR(v[1], v[0], 5e-4f * (1.0f + std::fabs(v[0]))) << (c.perspective ? "frustum" : "ortho");
    }
}

TEST(Matrix4x4, AdjustDepthRangeEqualsRebuildingWithNewPlanes)
{
    Matrix4x4f adjusted, expected;
    adjusted.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f).AdjustDepthRange(1.0f, 50.0f);
    expected.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f);
    EXPECT_TRUE(CompareApproximately(adjusted, expected, 1e-6f));

    adjusted.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f).AdjustDepthRange(2.0f, 3.0f);
    expected.SetOrtho(-1, 1, -1, 1, 2.0f, 3.0f);
    EXPECT_TRUE(CompareApproximately(adjusted, expected, 1e-6f));
}

TEST(Matrix4x4, ClassifyMatrixScale)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1, 0, 1), kNonUniformScaleTransform},
        {Vector3f(0, 0, 0), kNonUniformScaleTransform},
    };
    const Quaternionf q = Normalize(Quaternionf(0.3f, 0.1f, -0.4f, 0.8f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(9, 8, 7), q, c.scale);
        EXPECT_EQ(ClassifyMatrixScale(m, 1e-5f), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, LossyScaleNegatesXForMirrors)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(1, -1, 1));
    EXPECT_EQ(GetLossyScale(m), Vector3f(-1, 1, 1));
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(1, 0, 1, 2)), Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(GetLossyScale(m), Vector3f(2, 3, 4), 1e-5f));
    EXPECT_NEAR(m.GetAxisXLength(), 2.0f, 1e-5f);
}

TEST(Matrix4x4, TransformPointArrays)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0, 1, 0, 1)), Vector3f(2, 2, 2));
    const Vector3f in[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 2, 3)};

    Vector3f packed[3];
    TransformPoints3x3(m, in, packed, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CompareApproximately(packed[i], m.MultiplyVector3(in[i]), 0.0f));

    // Strided output: points every 16 bytes, the gaps untouched.
    struct Padded
    {
        Vector3f p;
        float marker;
    };
    Padded out[3] = {{Vector3f(), -1}, {Vector3f(), -2}, {Vector3f(), -3}};
    TransformPoints3x4(m, in, sizeof(Vector3f), &out[0].p, sizeof(Padded), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(CompareApproximately(out[i].p, m.MultiplyPoint3(in[i]), 0.0f));
        EXPECT_EQ(out[i].marker, -1.0f - i);
    }

    Vector3f untouched[1] = {Vector3f(5, 5, 5)};
    TransformPoints3x4(m, in, sizeof(Vector3f), untouched, sizeof(Vector3f), 0);
    TransformPoints3x3(m, in, untouched, -2);
    EXPECT_EQ(untouched[0], Vector3f(5, 5, 5));
}
} // namespace
