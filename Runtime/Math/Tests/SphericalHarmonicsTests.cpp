#include "Runtime/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// What the built-in shaders reconstruct from the seven vectors for a unit normal n.
double ShadeChannel(const SphericalHarmonicsShaderConstants& k, int ch, double x, double y, double z)
{
    const Vector4f& a = k.vectors[kSHAr + ch];
    const Vector4f& b = k.vectors[kSHBr + ch];
    const double linear = a.x * x + a.y * y + a.z * z + a.w;
    const double quadratic = b.x * x * y + b.y * y * z + b.z * z * z + b.w * z * x;
    return linear + quadratic + k.vectors[kSHC][ch] * (x * x - y * y);
}

void UnitVector(double theta, double phi, double v[3])
{
    v[0] = std::sin(theta) * std::cos(phi);
    v[1] = std::sin(theta) * std::sin(phi);
    v[2] = std::cos(theta);
}

TEST(SphericalHarmonics, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector4f(0.0f, 0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    const float expected[9] = {0.2352941f, 0.0f, 0.4705882f, 0.0f, 0.0f, 0.0f, 0.1470588f, 0.0f, 0.0f};
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(sh.GetCoefficient(ch, k), expected[k], 1e-6f) << ch << " " << k;
}

// The light's reconstruction is its colour times the band-limited clamped cosine lobe,
// (4 + 8 cos a + 2.5 (3 cos^2 a - 1)) / 17, whatever the light's direction.
TEST(SphericalHarmonics, DirectionalLightReconstructsTheCosineLobe)
{
    const double lights[][5] = {{0.3, 0.2, 1.0, 0.5, 0.25}, {2.0, -1.3, 0.2, 0.9, 2.0}, {1.1, 2.6, 3.0, 0.0, 1.0}, {3.0, 0.7, 0.1, 0.2, 0.3}};
    for (const auto& light : lights)
    {
        double d[3];
        UnitVector(light[0], light[1], d);
        const double color[3] = {light[2], light[3], light[4]};
        SphericalHarmonicsL2 sh;
        sh.AddDirectionalLight(Vector4f(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]), 5.0f),
                               ColorRGBAf(static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]), 0.5f));
        SphericalHarmonicsShaderConstants constants;
        sh.GetShaderConstants(constants);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
            {
                double n[3];
                UnitVector(3.14159265358979 * i / 11.0, 6.28318530717959 * j / 12.0, n);
                const double c = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
                const double lobe = (4.0 + 8.0 * c + 2.5 * (3.0 * c * c - 1.0)) / 17.0;
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(ShadeChannel(constants, ch, n[0], n[1], n[2]), color[ch] * lobe, 2e-6 * (1.0 + color[ch]));
            }
    }
}

TEST(SphericalHarmonics, AlphaAndWDoNotMatter)
{
    SphericalHarmonicsL2 a, b;
    a.AddDirectionalLight(Vector4f(0.6f, 0.0f, 0.8f, 0.0f), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.0f));
    b.AddDirectionalLight(Vector4f(0.6f, 0.0f, 0.8f, -7.0f), ColorRGBAf(0.2f, 0.4f, 0.6f, 123.0f));
    EXPECT_TRUE(a == b);
}

TEST(SphericalHarmonics, AmbientAddAndWeights)
{
    SphericalHarmonicsL2 sh;
    const float ambient[3] = {0.25f, 0.5f, 1.0f};
    sh.AddAmbient(ambient);
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(sh.GetCoefficient(ch, k), k == 0 ? ambient[ch] : 0.0f);

    SphericalHarmonicsL2 other;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        other.sh[i] = static_cast<float>(i);
    SphericalHarmonicsL2 sum = sh;
    sum.Add(other);
    SphericalHarmonicsL2 weighted = sh;
    weighted.AddWeighted(other, -0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        EXPECT_EQ(sum.sh[i], sh.sh[i] + static_cast<float>(i));
        EXPECT_EQ(weighted.sh[i], sh.sh[i] - 0.5f * static_cast<float>(i));
    }
    sum.SetZero();
    EXPECT_TRUE(sum == SphericalHarmonicsL2());
}

TEST(SphericalHarmonics, ShaderConstantLayout)
{
    SphericalHarmonicsShaderConstants constants;
    SphericalHarmonicsL2().GetShaderConstants(constants);
    for (int i = 0; i < kSHC; ++i)
        EXPECT_EQ(constants.vectors[i], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(constants.vectors[kSHC], Vector4f(0.0f, 0.0f, 0.0f, 1.0f));

    // Coefficient 9 ch + k holds 100 ch + k.
    SphericalHarmonicsL2 sh;
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k)
            sh.GetCoefficient(ch, k) = static_cast<float>(100 * ch + k);
    sh.GetShaderConstants(constants);
    for (int ch = 0; ch < 3; ++ch)
    {
        const float base = static_cast<float>(100 * ch);
        EXPECT_EQ(constants.vectors[kSHAr + ch], Vector4f(base + 3, base + 1, base + 2, (base + 0) - (base + 6)));
        EXPECT_EQ(constants.vectors[kSHBr + ch], Vector4f(base + 4, base + 5, 3 * (base + 6), base + 7));
    }
    EXPECT_EQ(constants.vectors[kSHC], Vector4f(8.0f, 108.0f, 208.0f, 1.0f));
    EXPECT_STREQ(kSHConstantNames[kSHAr], "davor_SHAr");
    EXPECT_STREQ(kSHConstantNames[kSHC], "davor_SHC");
}

TEST(SphericalHarmonics, ConstantsFromVectorProperties)
{
    auto builtin = [](int index) { return static_cast<int32_t>(0x40000000u | static_cast<uint32_t>(index)); };
    // Value i is (i, i, i, i) at byte offset 16 i.
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.insert(values.end(), {float(i), float(i), float(i), float(i)});
    std::vector<uint8_t> buffer(values.size() * sizeof(float));
    std::memcpy(buffer.data(), values.data(), buffer.size());

    const int32_t nameIds[] = {
        builtin(5),                                  // another built-in vector
        builtin(68),                                 // SHAr <- 1
        static_cast<int32_t>(0x80000000u | 69),      // not a built-in vector name
        -1,                                          // unnamed
        builtin(74),                                 // SHC <- 4
        builtin(67),                                 // just below the range
        builtin(75),                                 // just above
        builtin(72),                                 // SHBg <- 7
        builtin(68),                                 // SHAr again, overwrites <- 8
        69,                                          // top bits 00
    };
    uint32_t descriptors[10];
    for (uint32_t i = 0; i < 10; ++i)
        descriptors[i] = (i * 16) | 0xABC00000u; // bits above 20 are not part of the offset

    SphericalHarmonicsShaderConstants out;
    GetSHConstantsFromVectorProperties(nameIds, descriptors, 0, 10, buffer.data(), out);
    EXPECT_EQ(out.vectors[kSHAr], Vector4f(8, 8, 8, 8));
    EXPECT_EQ(out.vectors[kSHAg], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(out.vectors[kSHBg], Vector4f(7, 7, 7, 7));
    EXPECT_EQ(out.vectors[kSHC], Vector4f(4, 4, 4, 4));

    // Only the given range is read.
    GetSHConstantsFromVectorProperties(nameIds, descriptors, 0, 8, buffer.data(), out);
    EXPECT_EQ(out.vectors[kSHAr], Vector4f(1, 1, 1, 1));

    // No sheet: the default block.
    out.vectors[kSHAb] = Vector4f(5, 5, 5, 5);
    GetSHConstantsFromVectorProperties(nullptr, nullptr, 0, 0, nullptr, out);
    for (int i = 0; i < kSHC; ++i)
        EXPECT_EQ(out.vectors[i], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(out.vectors[kSHC], Vector4f(0, 0, 0, 1));
}
} // namespace
