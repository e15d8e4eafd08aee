// Four independent xorshift128 generators side by side, stepped at once by four-wide code
// (one lane per particle of a batch). Lane k matches a Rand seeded with seed + 367·k.
#pragma once

#include <cstdint>

#include "Runtime/Math/Simd/SimdMath.h"

class RandomX4
{
public:
    // All lanes in the seed-0 state.
    RandomX4()
        : x(math::Int4(0))
        , y(math::Int4(1))
        , z(math::Int4(int32_t(0x6C078966u)))
        , w(math::Int4(int32_t(0x714ACB3Fu)))
    {
    }

    // Only lane 0 of seed is read.
    void SetSeed(math::int4 seed)
    {
        const math::int4 multiplier = math::Int4(1812433253);
        const math::int4 one = math::Int4(1);
        x = math::Int4(math::GetLane<0>(seed)) + math::Int4(0, 367, 734, 1101);
        y = math::MulLo(x, multiplier) + one;
        z = math::MulLo(y, multiplier) + one;
        w = math::MulLo(z, multiplier) + one;
    }

    // Steps every lane once; lane k is the new w of generator k.
    math::int4 Get()
    {
        const math::int4 t = x ^ math::ShiftLeft<11>(x);
        x = y;
        y = z;
        z = w;
        w = w ^ math::ShiftRightLogical<19>(w) ^ t ^ math::ShiftRightLogical<8>(t);
        return w;
    }

    // [0, 1] per lane, as Rand::GetFloat.
    math::float4 GetFloat() { return GetFloatFromInt(Get()); }

    static math::float4 GetFloatFromInt(math::int4 value)
    {
        return math::ConvertToFloat(value & math::Int4(0x7FFFFF)) * math::AsFloat4(math::Int4(0x34000001));
    }

    // Structure of arrays: the four x words, then y, z and w.
    math::int4 x, y, z, w;
};
static_assert(sizeof(RandomX4) == 64, "RandomX4 is sixteen 32-bit words");
