// The engine's random numbers: a seeded xorshift128 generator that every user owns, the
// ranged, integer and unit-disc draws made from it, and seeding from the device's entropy.
// A given seed always yields the same sequence.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Vector2.h"

class Rand
{
public:
    // The state that seed 0 gives, also the state an owner sets before seeding from entropy.
    Rand() { SetSeed(0); }
    explicit Rand(uint32_t seed) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1], both ends reachable, 23 bits of randomness.
    float GetFloat() { return GetFloatFromInt(Get()); }

    // 1/8388607 rounded to float: one unit above 2⁻²³, so all 23 bits set give exactly 1.
    static constexpr float kFloatScale = std::bit_cast<float>(0x34000001u);

    static float GetFloatFromInt(uint32_t value) { return float(value & 0x7FFFFFu) * kFloatScale; }

    uint32_t x, y, z, w;
};
static_assert(sizeof(Rand) == 16 && alignof(Rand) == 4, "Rand is four 32-bit words");

// t·min + (1 − t)·max: a drawn 0 gives max and 1 gives min; min above max is allowed.
inline float RangedRandom(Rand& r, float min, float max)
{
    const float t = r.GetFloat();
    return t * min + (1.0f - t) * max;
}

// [min, max) when min < max, (max, min] when max < min; min = max draws nothing.
inline int32_t RangedRandom(Rand& r, int32_t min, int32_t max)
{
    if (min < max)
    {
        const uint32_t u = r.Get();
        return int32_t(uint32_t(min) + u % (uint32_t(max) - uint32_t(min)));
    }
    if (max < min)
    {
        const uint32_t u = r.Get();
        return int32_t(uint32_t(min) - u % (uint32_t(min) - uint32_t(max)));
    }
    return min;
}

// Uniform over the unit disc: a random angle, and a radius that is the square root of a
// uniform value so that area, not radius, is uniform.
inline Vector2f RandomUnitCircle(Rand& r)
{
    const float angle = RangedRandom(r, 0.0f, 6.2831855f);
    const float radius = std::sqrt(RangedRandom(r, 0.0f, 1.0f));
    return Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}

// Fills the generator's 16 bytes from "/dev/urandom" (or "/dev/random"); when neither gives
// 16 bytes, from SeedRandomFromProcessState.
void SeedRandomFromEntropy(Rand& r);

// A hash of the clock, a per-call counter, the process and the device identity. Distinct on
// every call even within one clock tick.
void SeedRandomFromProcessState(Rand& r);

// The script API's generator, seeded from entropy. Never null between engine start-up and
// shutdown; created and destroyed through the static-initialisation registry.
Rand* GetScriptingRand();
void CreateScriptingRand();
void DestroyScriptingRand();
