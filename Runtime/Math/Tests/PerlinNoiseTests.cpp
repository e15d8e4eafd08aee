#include "Runtime/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(PerlinNoise, MatchesReferenceValues)
{
    // From a double-precision evaluation of the same construction.
    struct Case
    {
        float x, y, expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, -0.25f},
        {1.25f, 3.75f, -0.20895767f},
        {10.3f, -7.9f, -0.15533758f},
        {300.6f, 0.1f, 0.42875498f},
        {123.456f, 78.9f, -0.21301695f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PerlinNoise::Noise(c.x, c.y), c.expected, 2e-5f) << c.x << ", " << c.y;
}

TEST(PerlinNoise, IsMirroredAndZeroOnTheGrid)
{
    const float points[][2] = {{0.3f, 0.7f}, {5.5f, 2.25f}, {100.1f, 42.9f}, {0.0f, 3.5f}};
    for (const auto& p : points)
    {
        const float n = PerlinNoise::Noise(p[0], p[1]);
        EXPECT_EQ(PerlinNoise::Noise(-p[0], -p[1]), n);
        EXPECT_EQ(PerlinNoise::Noise(-p[0], p[1]), n);
        EXPECT_EQ(PerlinNoise::Noise(p[0], -p[1]), n);
    }
    for (int x = 0; x < 300; x += 7)
        for (int y = 0; y < 300; y += 13)
            EXPECT_EQ(PerlinNoise::Noise(static_cast<float>(x), static_cast<float>(y)), 0.0f);
}

TEST(PerlinNoise, IsContinuousAndBounded)
{
    float previous = PerlinNoise::Noise(0.0f, 0.37f);
    for (int i = 1; i <= 2000; ++i)
    {
        const float n = PerlinNoise::Noise(i * 0.01f, 0.37f);
        EXPECT_LE(std::fabs(n), 1.0f);
        EXPECT_LT(std::fabs(n - previous), 0.05f) << i;
        previous = n;
    }
    // The lattice repeats every 256 cells.
    EXPECT_EQ(PerlinNoise::Noise(3.25f, 7.5f), PerlinNoise::Noise(259.25f, 7.5f));
}

TEST(PerlinNoise, HugeAndNonFiniteCoordinatesDoNotMisbehave)
{
    EXPECT_EQ(PerlinNoise::Noise(1e20f, 3e30f), 0.0f); // integers at this magnitude
    EXPECT_EQ(PerlinNoise::Noise(4294967296.0f + 512.0f, 0.0f), 0.0f);
    (void)PerlinNoise::Noise(INFINITY, 0.5f);
    (void)PerlinNoise::Noise(NAN, NAN);
}
} // namespace
