#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/ParticleCollisionCache.h"

namespace
{
uint64_t CellHash(int32_t x, int32_t y, int32_t z)
{
    const int32_t cell[3] = {x, y, z};
    return CityHash64(cell, sizeof(cell));
}
} // namespace

TEST(ParticleCollisionCache, KeyIsTheCellHashXorTheDirectionCode)
{
    struct Case
    {
        Vector3f position;
        Vector3f direction;
        int32_t x, y, z;
        uint64_t code;
    };
    const float s = 0.5f;
    const Case cases[] = {
        {Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), 0, 0, 0, 0},
        {Vector3f(0.6f, 1.9f, -0.1f), Vector3f(-2, 1, 1), 1, 0, -1, 1},  // y cells are four voxels tall
        {Vector3f(0.6f, 2.1f, 0.0f), Vector3f(0, 3, -1), 1, 1, 0, 2},
        {Vector3f(-1.1f, -0.1f, 0), Vector3f(0.5f, -3, 2), -3, -1, 0, 3},
        {Vector3f(0, 0, 1.0f), Vector3f(0, 0.2f, 1), 0, 0, 2, 4},
        {Vector3f(0, 0, 1.0f), Vector3f(0.1f, 0.2f, -1), 0, 0, 2, 5},
        {Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0, 0, 0, 0}, // ties go to x first
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParticleCollisionCache::ComputeKey(c.position, c.direction, s), CellHash(c.x, c.y, c.z) ^ c.code)
            << c.position.x << "," << c.position.y << "," << c.position.z;
}

TEST(ParticleCollisionCache, NonFinitePositionsGiveAKeyWithoutUndefinedConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ParticleCollisionCache::ComputeKey(Vector3f(inf, -inf, nan), Vector3f(1, 0, 0), 1.0f),
              CellHash(INT32_MAX, INT32_MIN, 0));
    EXPECT_EQ(ParticleCollisionCache::ComputeKey(Vector3f(1e30f, 0, 0), Vector3f(1, 0, 0), 1.0f), CellHash(INT32_MAX, 0, 0));
}

TEST(ParticleCollisionCache, InsertReplacesAndLookupMisses)
{
    ParticleCollisionCache cache;
    ParticleCollisionCache::Value value;
    EXPECT_FALSE(cache.Lookup(42, value));

    ParticleCollisionCache::Value first;
    first.a = Vector3f(1, 2, 3);
    first.c = 7;
    cache.Insert(42, first);
    ParticleCollisionCache::Value second = first;
    second.b = Vector3f(0, 1, 0);
    second.d = 9;
    cache.Insert(42, second);
    EXPECT_EQ(cache.GetCount(), 1u);
    ASSERT_TRUE(cache.Lookup(42, value));
    EXPECT_EQ(value.b.y, 1.0f);
    EXPECT_EQ(value.d, 9u);
    EXPECT_EQ(value.c, 7u);
    EXPECT_FALSE(cache.Lookup(43, value));
}

TEST(ParticleCollisionCache, KeysSharingTheStoredHashStayApartAndGrowthKeepsEverything)
{
    ParticleCollisionCache cache;
    // Same high 32 bits (same stored hash), different low bits: must not be confused.
    const uint64_t high = 0xABCD123400000000ULL;
    for (uint32_t i = 0; i < 500; ++i)
    {
        ParticleCollisionCache::Value v;
        v.c = i;
        cache.Insert(high | i, v);
        // Also keys whose high words differ only in the two cleared bits.
        v.c = i + 1000;
        cache.Insert((static_cast<uint64_t>(0x10u + (i & 3)) << 32) | (i * 4096 + 1), v);
    }
    EXPECT_EQ(cache.GetCount(), 1000u);
    EXPECT_LE(cache.GetCount() * 3, cache.GetBucketCount() * 2);
    for (uint32_t i = 0; i < 500; ++i)
    {
        ParticleCollisionCache::Value v;
        ASSERT_TRUE(cache.Lookup(high | i, v));
        EXPECT_EQ(v.c, i);
        ASSERT_TRUE(cache.Lookup((static_cast<uint64_t>(0x10u + (i & 3)) << 32) | (i * 4096 + 1), v));
        EXPECT_EQ(v.c, i + 1000);
    }
    cache.Clear();
    ParticleCollisionCache::Value v;
    EXPECT_FALSE(cache.Lookup(high, v));
}
