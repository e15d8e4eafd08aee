#include "Runtime/Math/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);

Gradient MakeGradient(const std::vector<GradientColorKey>& colors, const std::vector<GradientAlphaKey>& alphas,
                      GradientMode mode = kGradientModeBlend)
{
    Gradient g;
    g.SetColorKeys(colors.data(), static_cast<int>(colors.size()));
    g.SetAlphaKeys(alphas.data(), static_cast<int>(alphas.size()));
    g.SetMode(mode);
    return g;
}

// Double-precision reference of one channel over 16-bit key times.
double ReferenceChannel(const std::vector<double>& times, const std::vector<double>& values, double t, bool fixed)
{
    double x = std::clamp(t * 65535.0, times.front(), times.back());
    if (fixed)
    {
        size_t k = 0;
        while (k + 1 < times.size() && times[k] < x)
            ++k;
        return values[k];
    }
    size_t j = 1;
    while (j + 1 < times.size() && times[j] < x)
        ++j;
    const double span = std::max(times[j] - times[j - 1], 1e-6);
    const double f = std::min((x - times[j - 1]) / span, 1.0);
    return values[j - 1] + f * (values[j] - values[j - 1]);
}

void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    const Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_Keys[2], ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(g.Evaluate(t), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)) << t;
}

TEST(Gradient, RedToBlueByMode)
{
    struct Case
    {
        GradientMode mode;
        float t;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        {kGradientModeBlend, 0.5f, ColorRGBAf(0.5f, 0.0f, 0.5f, 1.0f)},
        {kGradientModeBlend, 0.25f, ColorRGBAf(0.75f, 0.0f, 0.25f, 1.0f)},
        {kGradientModeBlend, -3.0f, kRed},
        {kGradientModeBlend, 3.0f, kBlue},
        {kGradientModeFixed, 0.5f, kBlue},
        {kGradientModeFixed, 0.0f, kRed},
        {kGradientModeFixed, 1e-6f, kBlue},
        {kGradientModeFixed, -1.0f, kRed},
    };
    for (const Case& c : cases)
    {
        const Gradient g = MakeGradient({{kRed, 0.0f}, {kBlue, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}}, c.mode);
        ExpectColor(g.Evaluate(c.t), c.expected, 1e-5f);
    }
}

TEST(Gradient, EvaluateMatchesDoubleReference)
{
    const std::vector<GradientColorKey> colors = {{ColorRGBAf(0.1f, 0.9f, 0.3f), 0.05f}, {ColorRGBAf(0.8f, 0.2f, 0.6f), 0.3f},
                                                  {ColorRGBAf(0.4f, 0.4f, 1.0f), 0.31f}, {ColorRGBAf(1.0f, 0.0f, 0.0f), 0.75f},
                                                  {ColorRGBAf(0.0f, 0.5f, 0.25f), 0.9f}};
    const std::vector<GradientAlphaKey> alphas = {{0.2f, 0.1f}, {1.0f, 0.5f}, {0.0f, 0.6f}};
    for (GradientMode mode : {kGradientModeBlend, kGradientModeFixed})
    {
        const Gradient g = MakeGradient(colors, alphas, mode);
        std::vector<double> colorTimes, alphaTimes, alphaValues;
        std::vector<double> channels[3];
        for (const auto& k : colors)
        {
            colorTimes.push_back(std::floor(k.time * 65535.0f + 0.5f));
            channels[0].push_back(k.color.r);
            channels[1].push_back(k.color.g);
            channels[2].push_back(k.color.b);
        }
        for (const auto& k : alphas)
        {
            alphaTimes.push_back(std::floor(k.time * 65535.0f + 0.5f));
            alphaValues.push_back(k.alpha);
        }
        for (int i = -10; i <= 1010; ++i)
        {
            const float t = static_cast<float>(i) / 1000.0f;
            const ColorRGBAf c = g.Evaluate(t);
            const bool fixed = mode == kGradientModeFixed;
            EXPECT_NEAR(c.r, ReferenceChannel(colorTimes, channels[0], t, fixed), 1e-5) << t;
            EXPECT_NEAR(c.g, ReferenceChannel(colorTimes, channels[1], t, fixed), 1e-5) << t;
            EXPECT_NEAR(c.b, ReferenceChannel(colorTimes, channels[2], t, fixed), 1e-5) << t;
            EXPECT_NEAR(c.a, ReferenceChannel(alphaTimes, alphaValues, t, fixed), 1e-5) << t;
        }
    }
}

TEST(Gradient, SetColorKeysSortsClampsAndLimits)
{
    const ColorRGBAf a(0.1f, 0.2f, 0.3f), b(0.4f, 0.5f, 0.6f), c(0.7f, 0.8f, 0.9f);
    Gradient g = MakeGradient({{a, 0.8f}, {b, 0.2f}, {c, 0.5f}}, {{0.25f, 0.0f}, {0.75f, 1.0f}});
    ASSERT_EQ(g.GetNumColorKeys(), 3);
    const uint16_t times[] = {13107, 32768, 52428};
    const ColorRGBAf sorted[] = {b, c, a};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(g.m_ColorTimes[i], times[i]);
        EXPECT_EQ(g.m_Keys[i].r, sorted[i].r);
        EXPECT_EQ(g.m_Keys[i].b, sorted[i].b);
    }
    // The alphas belong to the alpha keys and stay in their slots.
    EXPECT_EQ(g.m_Keys[0].a, 0.25f);
    EXPECT_EQ(g.m_Keys[1].a, 0.75f);

    std::vector<GradientColorKey> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({ColorRGBAf(static_cast<float>(i) / 8.0f, 0.0f, 0.0f), static_cast<float>(i) / 8.0f});
    g.SetColorKeys(nine.data(), 9);
    EXPECT_EQ(g.GetNumColorKeys(), 8);
    EXPECT_EQ(g.m_Keys[7].r, 7.0f / 8.0f);

    const GradientColorKey outside[] = {{a, -0.5f}, {b, 3.0f}, {c, std::numeric_limits<float>::quiet_NaN()}};
    g.SetColorKeys(outside, 3);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 0);
    EXPECT_EQ(g.m_ColorTimes[2], 65535);
}

TEST(Gradient, EqualTimesKeepTheirOrder)
{
    const ColorRGBAf a(0.1f, 0.0f, 0.0f), b(0.2f, 0.0f, 0.0f), c(0.3f, 0.0f, 0.0f);
    const Gradient g = MakeGradient({{a, 0.5f}, {b, 0.1f}, {c, 0.5f}}, {});
    EXPECT_EQ(g.m_Keys[0].r, b.r);
    EXPECT_EQ(g.m_Keys[1].r, a.r);
    EXPECT_EQ(g.m_Keys[2].r, c.r);
}

TEST(Gradient, FewerThanTwoKeysBecomeTwoEqualKeys)
{
    Gradient g;
    const GradientColorKey one[] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f), 0.7f}};
    g.SetColorKeys(one, 1);
    ASSERT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.m_ColorTimes[0], 0);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    ExpectColor(g.Evaluate(0.9f), ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));

    const GradientAlphaKey alpha[] = {{0.3f, 0.5f}};
    g.SetAlphaKeys(alpha, 1);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.Evaluate(0.1f).a, 0.3f);

    // No keys at all: slot 0 is duplicated as it stands.
    g.SetColorKeys(nullptr, 0);
    g.SetAlphaKeys(alpha, -4);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.m_Keys[1].g, 0.4f);
    EXPECT_EQ(g.Evaluate(0.1f).a, 0.3f);
}

TEST(Gradient, ValidateRepairsStoredCounts)
{
    struct Case
    {
        uint8_t stored;
        int expected;
    };
    const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {8, 8}, {9, 8}, {255, 8}};
    for (const Case& c : cases)
    {
        Gradient g;
        g.m_Keys[0] = ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f);
        g.m_NumColorKeys = c.stored;
        g.m_NumAlphaKeys = c.stored;
        // Out of order, as a damaged file might hold them.
        for (int i = 0; i < Gradient::kMaxNumKeys; ++i)
            g.m_ColorTimes[i] = g.m_AlphaTimes[i] = static_cast<uint16_t>(60000 - i * 5000);
        g.ValidateColorKeys();
        g.ValidateAlphaKeys();
        EXPECT_EQ(g.GetNumColorKeys(), c.expected);
        EXPECT_EQ(g.GetNumAlphaKeys(), c.expected);
        if (c.stored < 2)
        {
            EXPECT_EQ(g.m_ColorTimes[1], 65535);
            EXPECT_EQ(g.m_Keys[1], g.m_Keys[0]);
        }
        for (float t : {0.0f, 0.5f, 1.0f})
        {
            const ColorRGBAf color = g.Evaluate(t);
            EXPECT_FALSE(std::isnan(color.r + color.a));
        }
    }
}

TEST(Gradient, FourWideEvaluationMatchesSingle)
{
    const Gradient g = MakeGradient({{ColorRGBAf(0.0f, 0.2f, 1.5f), 0.0f}, {ColorRGBAf(1.0f, -0.5f, 0.5f), 0.6f}}, {{0.0f, 0.2f}, {1.0f, 0.9f}});
    const float t[4] = {-0.1f, 0.33f, 0.6f, 0.95f};
    ColorRGBAf colors[4];
    ColorRGBA32 packed[4];
    g.Evaluate4(t, colors);
    g.Evaluate4(t, packed);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(colors[i], g.Evaluate(t[i]));
        const ColorRGBAf c = colors[i];
        const float channels[] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k)
        {
            const float clamped = std::min(std::max(channels[k], 0.0f), 1.0f);
            EXPECT_EQ(packed[i][k], static_cast<int>(clamped * 255.0f + 0.5f)) << i << " " << k;
        }
    }
}

TEST(Gradient, EqualityLooksOnlyAtKeysInUse)
{
    const Gradient base = MakeGradient({{kRed, 0.0f}, {kBlue, 0.5f}, {kRed, 1.0f}}, {{1.0f, 0.0f}, {0.5f, 1.0f}});
    Gradient g = base;
    g.m_Keys[5] = ColorRGBAf(9.0f, 9.0f, 9.0f, 9.0f);
    g.m_ColorTimes[6] = 1234;
    g.m_Keys[2].a = 0.1f; // slot 2 holds a colour key but no alpha key
    EXPECT_TRUE(g == base);

    g = base;
    g.SetMode(kGradientModeFixed);
    EXPECT_FALSE(g == base);
    g = base;
    g.m_Keys[1].g = -0.0f;
    EXPECT_FALSE(g == base) << "bitwise: -0 differs from 0";
    g = base;
    g.m_AlphaTimes[1] = 65534;
    EXPECT_FALSE(g == base);
    g = base;
    g.m_Keys[1].a = 0.25f;
    EXPECT_FALSE(g == base);
}

TEST(OptimizedGradient, SharedKeyTimesCollapse)
{
    const Gradient g = MakeGradient({{kRed, 0.0f}, {kBlue, 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    OptimizedGradient opt;
    opt.Build(g);
    ASSERT_EQ(opt.count, 3);
    const float times[] = {0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(opt.times[i], times[i]) << i;
    EXPECT_EQ(opt.colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(opt.colors[1], ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(opt.colors[3], ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(opt.invDeltas[0], 0.0f);
    EXPECT_EQ(opt.invDeltas[1], 1.0f);
    EXPECT_EQ(opt.invDeltas[2], 1e6f);
}

TEST(OptimizedGradient, TableOfDistinctTimes)
{
    for (GradientMode mode : {kGradientModeBlend, kGradientModeFixed})
    {
        const Gradient g = MakeGradient({{kRed, 0.0f}, {kBlue, 0.5f}, {kRed, 0.75f}}, {{1.0f, 0.25f}, {0.0f, 0.5f}, {0.5f, 1.0f}}, mode);
        OptimizedGradient opt;
        opt.Build(g);
        // 0, 0.25, 0.5 (colour and alpha times round differently), 0.75, 1 and the closing 1.
        const float shift = mode == kGradientModeFixed ? 1.5259022e-5f : 0.0f;
        ASSERT_GE(opt.count, 6);
        ASSERT_LE(opt.count, 7);
        EXPECT_EQ(opt.times[0], 0.0f - shift);
        EXPECT_EQ(opt.times[opt.count - 1], 1.0f);
        for (int i = 1; i < opt.count; ++i)
        {
            EXPECT_LE(opt.times[i - 1], opt.times[i]);
            EXPECT_FLOAT_EQ(opt.invDeltas[i], 1.0f / std::max(opt.times[i] - opt.times[i - 1], 1e-6f));
        }
        for (int i = 0; i < 8; ++i)
        {
            ColorRGBA32 expected[4];
            const float t[4] = {opt.times[i & ~3], opt.times[(i & ~3) + 1], opt.times[(i & ~3) + 2], opt.times[(i & ~3) + 3]};
            g.Evaluate4(t, expected);
            EXPECT_EQ(opt.colors[i], expected[i & 3]) << i;
        }
        for (int i = opt.count; i < 8; ++i)
            EXPECT_EQ(opt.times[i], 1.0f);
        if (mode == kGradientModeFixed)
        {
            // Just before the blue key's time the table already holds blue.
            const float blueTime = 32768.0f * 1.5259022e-5f - shift;
            int found = 0;
            for (int i = 0; i < opt.count; ++i)
            {
                if (opt.times[i] == blueTime)
                {
                    EXPECT_EQ(opt.colors[i], ColorRGBA32(0, 0, 255, 0));
                    ++found;
                }
            }
            EXPECT_EQ(found, 1);
        }
    }
}

TEST(OptimizedGradient, SixteenTimesEndAtOne)
{
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    for (int i = 0; i < 8; ++i)
    {
        colors.push_back({ColorRGBAf(static_cast<float>(i) / 7.0f, 0.0f, 0.0f), 0.01f + 0.1f * static_cast<float>(i)});
        alphas.push_back({static_cast<float>(i) / 7.0f, 0.06f + 0.1f * static_cast<float>(i)});
    }
    OptimizedGradient opt;
    opt.Build(MakeGradient(colors, alphas));
    EXPECT_EQ(opt.count, 16);
    EXPECT_EQ(opt.times[15], 1.0f);
    EXPECT_NEAR(opt.times[14], 0.71f, 1e-4f);
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(opt.times[i - 1], opt.times[i]);
}
} // namespace
