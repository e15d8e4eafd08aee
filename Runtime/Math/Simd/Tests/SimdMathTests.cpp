#include "Runtime/Math/Simd/SimdMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace math;

namespace
{
void ExpectLanes(float4 v, float x, float y, float z, float w)
{
    EXPECT_EQ(GetX(v), x);
    EXPECT_EQ(GetY(v), y);
    EXPECT_EQ(GetZ(v), z);
    EXPECT_EQ(GetW(v), w);
}
} // namespace

TEST(SimdMath, SwizzleShuffleAndBroadcastPickTheNamedLanes)
{
    const float4 a = Float4(1, 2, 3, 4);
    const float4 b = Float4(5, 6, 7, 8);
    ExpectLanes(Swizzle<3, 2, 1, 0>(a), 4, 3, 2, 1);
    ExpectLanes(Swizzle<1, 2, 0, 3>(a), 2, 3, 1, 4);
    ExpectLanes(Shuffle<0, 2, 1, 3>(a, b), 1, 3, 6, 8);
    ExpectLanes(Broadcast<2>(a), 3, 3, 3, 3);
    EXPECT_EQ(GetLane<3>(Int4(9, 8, 7, 6)), 6);
}

TEST(SimdMath, Load3AndStore3TouchExactlyTwelveBytes)
{
    float buffer[5] = {-1.0f, 1.0f, 2.0f, 3.0f, -2.0f};
    ExpectLanes(Load3(buffer + 1), 1, 2, 3, 0);
    Store3(buffer + 1, Float4(7, 8, 9, 10));
    EXPECT_EQ(buffer[0], -1.0f);
    EXPECT_EQ(buffer[1], 7.0f);
    EXPECT_EQ(buffer[3], 9.0f);
    EXPECT_EQ(buffer[4], -2.0f);
}

TEST(SimdMath, MaddIsFusedWithOneRounding)
{
    // (1 + 2⁻¹²)(1 − 2⁻¹²) − 1 = −2⁻²⁴ exactly; the separately rounded product gives 0.
    const float e = std::ldexp(1.0f, -12);
    const float4 r = Madd(Float4(1.0f + e), Float4(1.0f - e), Float4(-1.0f));
    EXPECT_EQ(GetX(r), -std::ldexp(1.0f, -24));
    EXPECT_EQ(GetX(Nmadd(Float4(1.0f + e), Float4(1.0f - e), Float4(1.0f))), std::ldexp(1.0f, -24));
    EXPECT_EQ(GetX(Msub(Float4(2.0f), Float4(3.0f), Float4(1.0f))), 5.0f);
}

TEST(SimdMath, RefinedReciprocalsMatchDoublePrecision)
{
    const float values[] = {1e-30f, 1e-7f, 0.3f, 1.0f, 2.0f, 3.0f, 1234.567f, 6.5e20f, 3.0e37f};
    for (float v : values)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const float x = v * sign;
            const double rcp = 1.0 / x;
            EXPECT_NEAR(GetX(Rcp(Float4(x))), rcp, std::fabs(rcp) * 3e-7) << x;
        }
        const double rsqrt = 1.0 / std::sqrt(double(v));
        EXPECT_NEAR(GetX(Rsqrt(Float4(v))), rsqrt, rsqrt * 3e-7) << v;
    }
}

TEST(SimdMath, RefinedReciprocalsKeepTheEstimateAtZeroAndInfinity)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float4 r = Rcp(Float4(0.0f, -0.0f, inf, -inf));
    ExpectLanes(r, inf, -inf, 0.0f, -0.0f);
    const float4 s = Rsqrt(Float4(0.0f, inf, 4.0f, 0.25f));
    EXPECT_EQ(GetX(s), inf);
    EXPECT_EQ(GetY(s), 0.0f);
    EXPECT_NEAR(GetZ(s), 0.5f, 1e-7f);
    EXPECT_NEAR(GetW(s), 2.0f, 4e-7f);
}

TEST(SimdMath, ComparisonsMasksAndSelect)
{
    const float4 a = Float4(1, 5, 3, -0.0f);
    const float4 b = Float4(2, 5, 1, 0.0f);
    EXPECT_EQ(MaskBits(CmpLt(a, b)), 0x1);
    EXPECT_EQ(MaskBits(CmpLe(a, b)), 0xB);
    EXPECT_EQ(MaskBits(CmpGt(a, b)), 0x4);
    EXPECT_EQ(MaskBits(CmpGe(a, b)), 0xE);
    EXPECT_EQ(MaskBits(CmpEq(a, b)), 0xA);
    EXPECT_EQ(MaskBits(CmpNe(a, b)), 0x5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MaskBits(CmpEq(Float4(nan), Float4(nan))), 0);
    EXPECT_EQ(MaskBits(CmpNe(Float4(nan), Float4(nan))), 0xF);
    EXPECT_TRUE(AnyTrue(CmpLt(a, b)));
    EXPECT_FALSE(AllTrue(CmpLt(a, b)));
    ExpectLanes(Select(CmpLt(a, b), a, b), 1, 5, 1, 0.0f);
    const int4 picked = Select(Int4(-1, 0, -1, 0), Int4(1, 2, 3, 4), Int4(5, 6, 7, 8));
    EXPECT_EQ(GetLane<0>(picked), 1);
    EXPECT_EQ(GetLane<1>(picked), 6);
}

TEST(SimdMath, SignHelpers)
{
    const float4 r = CopySign(Float4(1, -2, 3, -4), Float4(-0.0f, 1, -1, -5));
    ExpectLanes(r, -1, 2, -3, -4);
    ExpectLanes(MulSign(Float4(1, -2, 3, 4), Float4(-1, -1, 1, 0)), -1, 2, 3, 4);
    ExpectLanes(Abs(Float4(-1, 2, -0.0f, -3)), 1, 2, 0, 3);
    EXPECT_FALSE(std::signbit(GetZ(Abs(Float4(-0.0f)))));
}

TEST(SimdMath, IntegerLanesWrapAndShiftLogically)
{
    const int4 a = Int4(int32_t(0x80000001u), -1, 7, 0x40000000);
    const int4 left = ShiftLeft<1>(a);
    EXPECT_EQ(uint32_t(GetLane<0>(left)), 2u);
    EXPECT_EQ(uint32_t(GetLane<3>(left)), 0x80000000u);
    const int4 right = ShiftRightLogical<4>(a);
    EXPECT_EQ(uint32_t(GetLane<0>(right)), 0x08000000u);
    EXPECT_EQ(uint32_t(GetLane<1>(right)), 0x0FFFFFFFu);
    const int4 product = MulLo(Int4(1812433253), Int4(int32_t(0x6C078966u)));
    EXPECT_EQ(uint32_t(GetLane<2>(product)), uint32_t(1812433253u * 0x6C078966u));
    EXPECT_EQ(GetLane<1>(Int4(5) + Int4(-7)), -2);
    EXPECT_EQ(uint32_t(GetLane<0>(Int4(0x0F0F) ^ Int4(0x00FF))), 0x0FF0u);
    EXPECT_EQ(GetLane<0>(AndNot(Int4(0xFF), Int4(0x0F))), 0xF0);
    ExpectLanes(ConvertToFloat(Int4(-3, 0, 16777216, 5)), -3, 0, 16777216.0f, 5);
}

TEST(SimdMath, DotCrossAndQuaternionProductMatchTheFormulas)
{
    const float4 a = Float4(1.5f, -2.0f, 0.25f, 9.0f);
    const float4 b = Float4(-0.5f, 3.0f, 4.0f, 9.0f);
    EXPECT_FLOAT_EQ(GetW(Dot3(a, b)), -0.75f - 6.0f + 1.0f);
    EXPECT_FLOAT_EQ(GetY(Dot4(a, b)), -0.75f - 6.0f + 1.0f + 81.0f);
    const float4 c = Cross3(a, b);
    EXPECT_FLOAT_EQ(GetX(c), -2.0f * 4.0f - 0.25f * 3.0f);
    EXPECT_FLOAT_EQ(GetY(c), 0.25f * -0.5f - 1.5f * 4.0f);
    EXPECT_FLOAT_EQ(GetZ(c), 1.5f * 3.0f - -2.0f * -0.5f);

    const double p[4] = {0.1, -0.7, 0.3, 0.6}, q[4] = {-0.4, 0.2, 0.8, -0.1};
    const double expected[4] = {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
                                p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
                                p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
                                p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
    float out[4];
    Store(out, QuaternionMul(Float4(float(p[0]), float(p[1]), float(p[2]), float(p[3])),
                             Float4(float(q[0]), float(q[1]), float(q[2]), float(q[3]))));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
    ExpectLanes(QuaternionConjugate(Float4(1, 2, 3, 4)), -1, -2, -3, 4);
}
