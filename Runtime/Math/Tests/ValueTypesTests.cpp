#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color32.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "packed vectors");
static_assert(sizeof(Quaternionf) == 16 && sizeof(ColorRGBAf) == 16 && sizeof(Rectf) == 16, "packed values");
static_assert(sizeof(Matrix3x3f) == 36 && sizeof(Matrix4x4f) == 64 && sizeof(AABB) == 24, "packed matrices");
static_assert(std::is_trivially_copyable_v<Matrix4x4f> && std::is_standard_layout_v<Matrix4x4f>, "raw-copyable");

TEST(MathValueTypes, QuaternionProductAppliesRightFactorFirst)
{
    const Quaternionf aboutZ = AxisAngleToQuaternion(Vector3f::zAxis, kHalfPI);
    const Quaternionf aboutX = AxisAngleToQuaternion(Vector3f::xAxis, kHalfPI);
    // x first turns y into z, then z about z stays z.
    const Vector3f v = RotateVectorByQuat(aboutZ * aboutX, Vector3f::yAxis);
    EXPECT_TRUE(CompareApproximately(v, Vector3f::zAxis, 1e-6f)) << v.x << " " << v.y << " " << v.z;
    // z first turns y into -x, then x about x stays -x.
    const Vector3f u = RotateVectorByQuat(aboutX * aboutZ, Vector3f::yAxis);
    EXPECT_TRUE(CompareApproximately(u, -Vector3f::xAxis, 1e-6f));
}

TEST(MathValueTypes, QuaternionMatrixRotatesLikeTheQuaternion)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.5f, 0.2f, 0.7f));
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    Matrix3x3f m3;
    QuaternionToMatrix3x3(q, m3);
    const Vector3f points[] = {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 2), Vector3f::zAxis};
    for (const Vector3f& p : points)
    {
        const Vector3f expected = RotateVectorByQuat(q, p);
        EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(p), expected, 1e-5f));
        EXPECT_TRUE(CompareApproximately(m3.MultiplyVector3(p), expected, 1e-5f));
    }
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 0.0f);
}

TEST(MathValueTypes, MatrixConversionsKeepTheUpperLeftBlock)
{
    float data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = static_cast<float>(i + 1);
    const Matrix4x4f m(data);
    const Matrix3x3f m3(m);
    const float expected3[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], expected3[i]);
    const Matrix4x4f back(m3);
    const float expected4[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], expected4[i]) << i;
    EXPECT_EQ(m.Get(1, 3), 14.0f); // translation y
}

TEST(MathValueTypes, ColorByteConversionRoundsAndClamps)
{
    const ColorRGBA32 c(ColorRGBAf(1.5f, -0.2f, 0.5f, 128.0f / 255.0f));
    EXPECT_EQ(c, ColorRGBA32(255, 0, 128, 128));
    EXPECT_EQ(ColorRGBA32::white().GetUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(ColorRGBA32::FromUInt32(ColorRGBA32(1, 2, 3, 4).GetUInt32()), ColorRGBA32(1, 2, 3, 4));
    const ColorRGBAf f = ColorRGBA32(255, 128, 0, 64).ToColorRGBAf();
    EXPECT_FLOAT_EQ(f.g, 128.0f / 255.0f);
    EXPECT_EQ(f.r, 1.0f);
}

TEST(MathValueTypes, BoundsGrowToContainPoints)
{
    MinMaxAABB box;
    EXPECT_FALSE(box.IsValid());
    box.Encapsulate(Vector3f(1, 2, 3));
    box.Encapsulate(Vector3f(-1, 4, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(-1, 2, 3));
    EXPECT_EQ(box.GetMax(), Vector3f(1, 4, 3));
    AABB bounds(box);
    EXPECT_EQ(bounds.GetCenter(), Vector3f(0, 3, 3));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(1, 1, 0));
    EXPECT_TRUE(bounds.IsInside(Vector3f(1, 4, 3)));
    EXPECT_FALSE(bounds.IsInside(Vector3f(1, 4.01f, 3)));
    bounds.Encapsulate(Vector3f(0, 0, 5));
    EXPECT_EQ(bounds.GetMin(), Vector3f(-1, 0, 3));
    EXPECT_EQ(bounds.GetMax(), Vector3f(1, 4, 5));
}

TEST(MathValueTypes, RectContainsItsMinimumEdgesOnly)
{
    const Rectf r(1, 2, 3, 4);
    EXPECT_EQ(r.GetXMax(), 4.0f);
    EXPECT_EQ(r.GetYMax(), 6.0f);
    EXPECT_TRUE(r.Contains(1, 2));
    EXPECT_FALSE(r.Contains(4, 3));
    EXPECT_FALSE(r.Contains(2, 6));
}

TEST(MathValueTypes, FloatHelpers)
{
    EXPECT_FLOAT_EQ(Deg2Rad(180.0f), kPI);
    EXPECT_FLOAT_EQ(Rad2Deg(kHalfPI), 90.0f);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp01(-2.0f), 0.0f);
    EXPECT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_EQ(InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(InverseLerp(2.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_EQ(RoundfToInt(-2.5f), -2);
    EXPECT_EQ(RoundfToInt(2.5f), 3);
    EXPECT_EQ(FloorfToInt(-0.5f), -1);
    EXPECT_TRUE(CompareApproximately(1.0f, 1.0000005f));
    EXPECT_FALSE(CompareApproximately(1.0f, 1.00001f));
}
} // namespace
