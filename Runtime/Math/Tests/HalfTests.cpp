#include "Runtime/Math/Half.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Nearest half with ties away from zero, computed in double precision.
uint16_t ReferenceFloatToHalf(float value)
{
    const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    const double a = std::fabs(static_cast<double>(value));
    if (std::isnan(value))
        return 0x7E00; // only NaN-ness is compared
    if (a >= 65520.0)
        return sign | 0x7C00;
    if (a < std::ldexp(1.0, -14))
        return sign | static_cast<uint16_t>(std::floor(a * std::ldexp(1.0, 24) + 0.5));
    int exponent;
    std::frexp(a, &exponent);
    exponent -= 1; // a = 1.m · 2^exponent
    const double steps = std::floor((a / std::ldexp(1.0, exponent) - 1.0) * 1024.0 + 0.5);
    uint32_t h = static_cast<uint32_t>((exponent + 15) << 10) + static_cast<uint32_t>(steps);
    return sign | static_cast<uint16_t>(h);
}

TEST(Half, FloatToHalfExamples)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},
        {0.1f, 0x2E66},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {std::nanf(""), 0x7F00},
        // Halfway between 1 and the next half: ties go away from zero, not to even.
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},
        {-(1.0f + 3.0f * std::ldexp(1.0f, -11)), 0xBC02},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(Half, FloatToHalfMatchesNearestRoundingAcrossTheFloatRange)
{
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093)
    {
        const float value = BitsAsFloat(static_cast<uint32_t>(bits));
        const uint16_t half = FloatToHalf(value);
        if (std::isnan(value))
        {
            EXPECT_TRUE(std::isnan(HalfToFloat(half)));
            continue;
        }
        ASSERT_EQ(half, ReferenceFloatToHalf(value)) << std::hexfloat << value;
    }
}

TEST(Half, HalfToFloatIsExactAndRoundTrips)
{
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const float value = HalfToFloat(half);
        const int exponent = (h >> 10) & 31;
        const int mantissa = h & 1023;
        const double sign = (h & 0x8000) ? -1.0 : 1.0;
        if (exponent == 31)
        {
            EXPECT_EQ(std::isnan(value), mantissa != 0) << h;
            if (mantissa == 0)
            {
                EXPECT_EQ(value, static_cast<float>(sign * INFINITY));
            }
            else
            {
                // A NaN stays a NaN with its upper mantissa bits.
                EXPECT_EQ(FloatToHalf(value), half | 0x100) << h;
            }
            continue;
        }
        const double expected = exponent == 0 ? sign * std::ldexp(mantissa, -24)
                                              : sign * std::ldexp(1024 + mantissa, exponent - 25);
        ASSERT_EQ(static_cast<double>(value), expected) << h;
        EXPECT_EQ(std::signbit(value), (h & 0x8000) != 0);
        ASSERT_EQ(FloatToHalf(value), half) << h;
    }
}

TEST(Half, BuildFloatToHalfTableRebuildsTheSameTable)
{
    const auto before = FloatToHalfTable;
    FloatToHalfTable.fill(0);
    BuildFloatToHalfTable();
    EXPECT_EQ(FloatToHalfTable, before);
    EXPECT_EQ(FloatToHalfTable[127], (12u << 16) | (15u << 11));
    EXPECT_EQ(FloatToHalfTable[0], 24u << 16);
    EXPECT_EQ(FloatToHalfTable[255], (12u << 16) | 0xF800u);
}
} // namespace
