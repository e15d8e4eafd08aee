#include "Runtime/Math/ColorUtility.h"

#include "Runtime/Core/Containers/String.h"

#include <gtest/gtest.h>

namespace
{
TEST(ColorUtility, ParseColorTextAcceptsHexAndNames)
{
    struct Case
    {
        const char* text;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {"#FF0000", {255, 0, 0, 255}},
        {"#ff0000", {255, 0, 0, 255}},
        {"#f00", {255, 0, 0, 255}},
        {"#0000", {0, 0, 0, 0}},
        {"#1a9", {0x11, 0xaa, 0x99, 255}},
        {"#1a9f", {0x11, 0xaa, 0x99, 0xff}},
        {"#12345678", {0x12, 0x34, 0x56, 0x78}},
        {"#aBcDeF", {0xab, 0xcd, 0xef, 255}},
        {"red", {255, 0, 0, 255}},
        {"RED", {255, 0, 0, 255}},
        {"Red", {255, 0, 0, 255}},
        {"grey", {128, 128, 128, 255}},
        {"transparent", {0, 0, 0, 0}},
        {"aqua", {0, 255, 255, 255}},
        {"Magenta", {255, 0, 255, 255}},
        {"lightblue", {173, 216, 230, 255}},
        {"darkblue", {0, 0, 160, 255}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_TRUE(ParseColorText(core::string(c.text), out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(ColorUtility, ParseColorTextRejectsOtherTextsWithWhiteOutput)
{
    const char* texts[] = {"#",       "#12",      "#12345",  "#1234567", "#1234567890", "#12G", "#12345g",
                           "gray",    " red",     "red ",    "",         "re",          "redd", "#-12",
                           "#ff 000", "blue\n"};
    for (const char* text : texts)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_FALSE(ParseColorText(core::string(text), out)) << text;
        EXPECT_EQ(out, ColorRGBA32::white()) << text;
    }
    // A name followed by a terminator inside the text is not that name.
    ColorRGBA32 out;
    EXPECT_FALSE(ParseColorText(core::string("red\0x", 5), out));
}

// The fitted curves in double precision, for comparison.
ColorRGBAf ReferenceTemperature(double kelvin)
{
    const double t = kelvin < 1000.0 ? 1.0 : std::min(kelvin, 40000.0) / 1000.0, t2 = t * t;
    auto clamp01 = [](double v) { return static_cast<float>(v < 0 ? 0 : (v > 1 ? 1 : v)); };
    ColorRGBAf c(1, 0, 1, 1);
    if (t < 6.57)
        c.g = clamp01((414.271 * t - 399.809 + 111.543 * t2) / (164.143 * t + 2779.24 + 84.7356 * t2));
    else
    {
        c.r = clamp01((0.216422 * t + 1.35651 + 0.000633715 * t2) / (0.918711 * t - 3.24223));
        c.g = clamp01((734.616 * t + 1370.38 + 0.689955 * t2) / (1699.87 * t - 4625.69));
    }
    if (t <= 6.57)
        c.b = clamp01((348.963 - 523.53 * t + 183.62 * t2) / (2848.82 - 214.52 * t + 78.8614 * t2));
    return c;
}

TEST(ColorUtility, ColorTemperatureFollowsTheFittedCurves)
{
    for (float kelvin : {1000.0f, 1500.0f, 2700.0f, 4000.0f, 5500.0f, 6500.0f, 6600.0f, 8000.0f, 15000.0f, 40000.0f})
    {
        const ColorRGBAf c = ColorTemperatureToRGB(kelvin);
        EXPECT_TRUE(CompareApproximately(c, ReferenceTemperature(kelvin), 2e-6f)) << kelvin;
        EXPECT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(ColorTemperatureToRGB(500.0f), ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(-3.0f), ColorTemperatureToRGB(1000.0f));
    EXPECT_EQ(ColorTemperatureToRGB(90000.0f), ColorTemperatureToRGB(40000.0f));

    // Below 6570 K red is full; above it blue is full.
    EXPECT_EQ(ColorTemperatureToRGB(6000.0f).r, 1.0f);
    EXPECT_LT(ColorTemperatureToRGB(6000.0f).b, 1.0f);
    EXPECT_EQ(ColorTemperatureToRGB(7000.0f).b, 1.0f);
    EXPECT_LT(ColorTemperatureToRGB(7000.0f).r, 1.0f);
    // At exactly 6570 K red and green take the hot branch, blue the formula.
    const ColorRGBAf edge = ColorTemperatureToRGB(6570.0f);
    EXPECT_TRUE(CompareApproximately(edge, ReferenceTemperature(6570.0), 2e-6f));
    EXPECT_GT(edge.b, 0.9f);
}
} // namespace
