// Second-order (nine-coefficient) spherical-harmonics lighting for three colour channels:
// ambient terms and directional lights accumulate into it, sets blend with weights, and a set
// becomes the seven vectors the built-in shaders read.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

// The seven shader vectors in block order; each is named by kSHConstantNames.
enum SHConstantIndex
{
    kSHAr = 0,
    kSHAg,
    kSHAb,
    kSHBr,
    kSHBg,
    kSHBb,
    kSHC,
    kSHConstantCount
};

inline constexpr const char* kSHConstantNames[kSHConstantCount] = {"davor_SHAr", "davor_SHAg", "davor_SHAb", "davor_SHBr",
                                                                    "davor_SHBg", "davor_SHBb", "davor_SHC"};

// Built-in vector property indices of the seven names, kSHAr first.
inline constexpr int kFirstBuiltinSHVectorIndex = 68;

struct SphericalHarmonicsShaderConstants
{
    Vector4f vectors[kSHConstantCount];

    // All zero except SHC.w, which is 1.
    SphericalHarmonicsShaderConstants();
};

// 27 floats, channel-major (red 0-8, green 9-17, blue 18-26). Within a channel the basis
// functions of a unit direction (x, y, z) are: 1, y, z, x, xy, yz, z^2 - 1/3, xz, x^2 - y^2.
struct SphericalHarmonicsL2
{
    static constexpr int kCoeffCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoeffCount * kChannelCount;

    float sh[kFloatCount] = {};

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoeffCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoeffCount + index]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds r, g, b to the constant term of the red, green and blue channels.
    void AddAmbient(const float color[3]);
    // A light from unit direction (w ignored) with colour (alpha ignored), convolved with the
    // cosine lobe and scaled so that the reconstruction towards the light equals the colour.
    void AddDirectionalLight(const Vector4f& direction, const ColorRGBAf& color);

    void GetShaderConstants(SphericalHarmonicsShaderConstants& out) const;

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }
};

// The seven shader vectors held by a sheet's vector properties [first, end): property i has
// name identifier nameIds[i] and its 16-byte value at byte offset (descriptors[i] & 0xFFFFF) of
// values. Built-in names 68..74 fill their slot, later properties overwriting earlier ones;
// other properties are ignored. Without properties (null arrays) the result is the default.
void GetSHConstantsFromVectorProperties(const int32_t* nameIds, const uint32_t* descriptors, int first, int end,
                                        const uint8_t* values, SphericalHarmonicsShaderConstants& out);
