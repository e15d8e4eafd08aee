// 8-bit RGBA colour: four bytes r, g, b, a in that memory order, so as a little-endian
// 32-bit word opaque white is 0xFFFFFFFF. Vertex colours, pixels and packed colour values.
#pragma once

#include "Runtime/Math/Color.h"

#include <cstdint>
#include <cstring>

struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Each channel clamped to 0..1, times 255, plus 0.5, truncated.
    explicit constexpr ColorRGBA32(const ColorRGBAf& c)
        : r(NormalizedToByte(c.r)), g(NormalizedToByte(c.g)), b(NormalizedToByte(c.b)), a(NormalizedToByte(c.a))
    {
    }

    // Each byte divided by 255.
    constexpr ColorRGBAf ToColorRGBAf() const
    {
        return ColorRGBAf(ByteToNormalized(r), ByteToNormalized(g), ByteToNormalized(b), ByteToNormalized(a));
    }

    // The four bytes as one word in memory order (r in the low byte on little-endian machines).
    uint32_t GetUInt32() const
    {
        uint32_t word;
        std::memcpy(&word, &r, sizeof(word));
        return word;
    }
    static ColorRGBA32 FromUInt32(uint32_t word)
    {
        ColorRGBA32 c;
        std::memcpy(&c.r, &word, sizeof(word));
        return c;
    }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    constexpr bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    constexpr bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static constexpr ColorRGBA32 white() { return ColorRGBA32(255, 255, 255, 255); }
    static constexpr ColorRGBA32 black() { return ColorRGBA32(0, 0, 0, 255); }
    static constexpr ColorRGBA32 clear() { return ColorRGBA32(0, 0, 0, 0); }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 must be four packed bytes");
