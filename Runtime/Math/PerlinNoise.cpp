#include "Runtime/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
// The reference permutation of 0..255, written twice so that an index up to 511 needs no wrap.
#define DAVOR_PERLIN_PERMUTATION                                                                                        \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,   \
        21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33,     \
        88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158,    \
        231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63,     \
        161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109,  \
        198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59,    \
        227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101,    \
        155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97,   \
        228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,     \
        214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, \
        67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

constexpr int32_t kPermutation[512] = {DAVOR_PERLIN_PERMUTATION, DAVOR_PERLIN_PERMUTATION};

#undef DAVOR_PERLIN_PERMUTATION

constexpr bool IsDoubledPermutation()
{
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i)
    {
        const int32_t v = kPermutation[i];
        if (v < 0 || v > 255 || seen[v] || kPermutation[i + 256] != v)
            return false;
        seen[v] = true;
    }
    return true;
}
static_assert(IsDoubledPermutation(), "the noise table must hold each of 0..255 once, twice over");

float Fade(float f)
{
    return f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float s, float a, float b)
{
    return a + s * (b - a);
}

float Grad(int32_t hash, float a, float b)
{
    const int k = hash & 15;
    const float p = k < 8 ? a : b;
    const float q = k < 4 ? b : ((k == 12 || k == 14) ? a : 0.0f);
    return ((k & 1) ? -p : p) + ((k & 2) ? -q : q);
}

// trunc(v) & 255 for v >= 0, without converting values beyond int range (or inf and NaN).
int CellIndex(float truncated)
{
    if (!(truncated < 2147483648.0f))
    {
        truncated = std::fmod(truncated, 256.0f);
        if (!(truncated >= 0.0f))
            return 0;
    }
    return static_cast<int>(truncated) & 255;
}
} // namespace

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const float tx = std::trunc(x);
    const float ty = std::trunc(y);
    const int X = CellIndex(tx);
    const int Y = CellIndex(ty);
    const float fx = std::fmin(x - tx, 1.0f);
    const float fy = std::fmin(y - ty, 1.0f);

    const float u = Fade(fx);
    const float v = Fade(fy);

    const int32_t* P = kPermutation;
    const int32_t A = P[X] + Y;
    const int32_t B = P[X + 1] + Y;
    const int32_t AA = P[A], AB = P[A + 1], BA = P[B], BB = P[B + 1];

    return Lerp(v, Lerp(u, Grad(P[AA], fx, fy), Grad(P[BA], fx - 1.0f, fy)),
                Lerp(u, Grad(P[AB], fx, fy - 1.0f), Grad(P[BB], fx - 1.0f, fy - 1.0f)));
}
