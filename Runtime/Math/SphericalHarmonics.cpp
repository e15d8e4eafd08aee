#include "Runtime/Math/SphericalHarmonics.h"

#include <cstring>

namespace
{
// Per coefficient: the cosine lobe's band factor times the basis normalisation, with the signs
// of the basis functions folded in.
constexpr float kDirectionalLightWeights[SphericalHarmonicsL2::kCoeffCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f, -0.27313709f, 0.078847893f, -0.27313709f, 0.13656855f};

// 16 pi / 17: the reconstruction towards the light then equals the light's colour.
constexpr float kDirectionalLightScale = 2.9567931f;

// Built-in vector property names: the two top bits 01, the index in the low 30 bits.
constexpr uint32_t kPropertyKindMask = 0xC0000000u;
constexpr uint32_t kBuiltinVectorKind = 0x40000000u;
constexpr uint32_t kBuiltinIndexMask = 0x3FFFFFFFu;
constexpr uint32_t kValueOffsetMask = 0xFFFFFu;
} // namespace

SphericalHarmonicsShaderConstants::SphericalHarmonicsShaderConstants()
{
    vectors[kSHC].w = 1.0f;
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const float color[3])
{
    for (int ch = 0; ch < kChannelCount; ++ch)
        sh[ch * kCoeffCount] += color[ch];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector4f& direction, const ColorRGBAf& color)
{
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    const float basis[kCoeffCount] = {
        1.0f * 0.28209481f,
        -y * 0.48860252f,
        z * 0.48860252f,
        -x * 0.48860252f,
        (x * y) * 1.0925485f,
        -(y * z) * 1.0925485f,
        (z * z - 0.33333334f) * 0.94617468f,
        -(x * z) * 1.0925485f,
        (x * x - y * y) * 0.54627424f,
    };
    float weighted[kCoeffCount];
    for (int k = 0; k < kCoeffCount; ++k)
        weighted[k] = kDirectionalLightWeights[k] * basis[k];

    const float scaled[kChannelCount] = {color.r * kDirectionalLightScale, color.g * kDirectionalLightScale,
                                         color.b * kDirectionalLightScale};
    for (int ch = 0; ch < kChannelCount; ++ch)
        for (int k = 0; k < kCoeffCount; ++k)
            sh[ch * kCoeffCount + k] += weighted[k] * scaled[ch];
}

void SphericalHarmonicsL2::GetShaderConstants(SphericalHarmonicsShaderConstants& out) const
{
    for (int ch = 0; ch < kChannelCount; ++ch)
    {
        const float* c = sh + ch * kCoeffCount;
        out.vectors[kSHAr + ch] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
        out.vectors[kSHBr + ch] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out.vectors[kSHC] = Vector4f(sh[8], sh[kCoeffCount + 8], sh[2 * kCoeffCount + 8], 1.0f);
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != other.sh[i])
            return false;
    return true;
}

void GetSHConstantsFromVectorProperties(const int32_t* nameIds, const uint32_t* descriptors, int first, int end,
                                        const uint8_t* values, SphericalHarmonicsShaderConstants& out)
{
    out = SphericalHarmonicsShaderConstants();
    if (nameIds == nullptr || descriptors == nullptr || values == nullptr)
        return;
    for (int i = first; i < end; ++i)
    {
        const int32_t nameId = nameIds[i];
        const uint32_t bits = static_cast<uint32_t>(nameId);
        if (nameId == -1 || (bits & kPropertyKindMask) != kBuiltinVectorKind)
            continue;
        const uint32_t index = bits & kBuiltinIndexMask;
        if (index < kFirstBuiltinSHVectorIndex || index >= kFirstBuiltinSHVectorIndex + kSHConstantCount)
            continue;
        std::memcpy(&out.vectors[index - kFirstBuiltinSHVectorIndex], values + (descriptors[i] & kValueOffsetMask),
                    sizeof(Vector4f));
    }
}
