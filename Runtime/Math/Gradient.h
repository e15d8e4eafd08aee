// Colour gradients: up to eight colour keys and eight alpha keys on a 0..1 time axis, blended
// linearly or held as steps, as used by particles, line and trail renderers and scripts.
// OptimizedGradient flattens one into a short table of times and packed colours.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Color32.h"

// A script's colour key (the colour's alpha is not used) and alpha key.
struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

enum GradientMode : int32_t
{
    kGradientModeBlend = 0,
    // Each key's value holds up to its time.
    kGradientModeFixed = 1,
};

// A fixed-size value without owned memory. Slot i holds the colour (r, g, b) of colour key i
// and the alpha of alpha key i; times are 16-bit with 65535 standing for 1. Code that writes the
// fields directly (readers of stored gradients) runs ValidateColorKeys and ValidateAlphaKeys
// afterwards.
struct Gradient
{
    static constexpr int kMaxNumKeys = 8;

    ColorRGBAf m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    int32_t m_Mode;
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Blend mode, opaque white from two colour and two alpha keys at 0 and 1.
    Gradient();
    ~Gradient() {}

    // At most eight keys are kept; times are clamped to 0..1 and the keys sorted by time.
    // Fewer than two keys become two equal keys at 0 and 1.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    // Repairs key counts outside 2..8 after the fields were written directly.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    GradientColorKey GetColorKey(int index) const;
    GradientAlphaKey GetAlphaKey(int index) const;
    GradientMode GetMode() const { return static_cast<GradientMode>(m_Mode); }
    void SetMode(GradientMode mode) { m_Mode = mode; }

    ColorRGBAf Evaluate(float t) const;
    void Evaluate4(const float t[4], ColorRGBAf out[4]) const;
    // Each channel clamped to 0..1, times 255, plus 0.5, truncated.
    void Evaluate4(const float t[4], ColorRGBA32 out[4]) const;

    // Compares only the keys in use, floats bit for bit.
    bool operator==(const Gradient& other) const;
    bool operator!=(const Gradient& other) const { return !(*this == other); }
};

// A gradient as at most 16 ascending sample times with the packed colour at each, for fast
// per-particle lookups.
struct OptimizedGradient
{
    static constexpr int kMaxEntries = 16;

    ColorRGBA32 colors[kMaxEntries];
    float times[kMaxEntries] = {};
    // Entry 0 is 0; entry i is 1 / max(times[i] - times[i - 1], 1e-6).
    float invDeltas[kMaxEntries] = {};
    int32_t count = 0;

    void Build(const Gradient& gradient);
};
