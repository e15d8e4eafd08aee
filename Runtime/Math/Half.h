// 16-bit half floats: conversion from float through a 256-entry table indexed by the float's
// exponent (rounding to nearest, ties away from zero) and the exact conversion back.
// Per-pixel and per-vertex loops inline these.
#pragma once

#include "Runtime/Math/FloatConversion.h"

#include <array>
#include <cstdint>

// Per float exponent: bits 0-15 the half pattern shifted left by one (a rounding bit below),
// bits 16-23 the right shift of the float's mantissa. Constant-initialised, so it is valid
// before start-up too.
extern std::array<uint32_t, 256> FloatToHalfTable;

// Fills FloatToHalfTable; run once at start-up through the static-initialisation registry.
void BuildFloatToHalfTable();

inline uint16_t FloatToHalf(float value)
{
    const uint32_t bits = FloatAsBits(value);
    uint32_t u = FloatToHalfTable[(bits >> 23) & 0xFF];
    u |= (bits & 0x7FFFFF) >> ((u >> 16) & 0x1F);
    uint32_t h;
    if ((bits & 0x7FFFFFFF) > 0x7F800000)
        h = ((u >> 1) & 0x7FFF) | 0x100; // NaN keeps its upper mantissa bits and stays NaN
    else
        h = ((u & 0xFFFF) + 1) >> 1; // the carry may step into the exponent, up to infinity
    return static_cast<uint16_t>(((bits >> 16) & 0x8000) | h);
}

inline float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t magnitude = half & 0x7FFF;
    if (magnitude == 0)
        return BitsAsFloat(sign);
    uint32_t bits = magnitude << 13;
    const uint32_t exponent = half & 0x7C00;
    if (exponent == 0x7C00)
        bits += 0x70000000;
    else if (exponent != 0)
        bits += 0x38000000;
    else
        bits = FloatAsBits(BitsAsFloat(bits + 0x38800000) - BitsAsFloat(0x38800000)); // exact
    return BitsAsFloat(bits | sign);
}
