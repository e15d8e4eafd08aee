#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Random/RandomX4.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
// A generator whose next Get returns target: with x = 0 the step reduces to w ^ (w >> 19),
// which w = target ^ (target >> 19) inverts.
Rand ProducingNext(uint32_t target)
{
    Rand r;
    r.x = 0;
    r.w = target ^ (target >> 19);
    return r;
}

bool SameState(const Rand& a, const Rand& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

TEST(Rand, SeedFillsTheWordsFromEachOther)
{
    const Rand zero(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);
    EXPECT_TRUE(SameState(Rand(), zero));

    const Rand one(1);
    EXPECT_EQ(one.x, 1u);
    EXPECT_EQ(one.y, 0x6C078966u);
    EXPECT_EQ(one.z, 0x6C078966u * 1812433253u + 1u);
    EXPECT_EQ(one.w, one.z * 1812433253u + 1u);
}

TEST(Rand, GetIsXorshift128)
{
    // The published first outputs of xorshift128 from its reference seeds.
    Rand r;
    r.x = 123456789u;
    r.y = 362436069u;
    r.z = 521288629u;
    r.w = 88675123u;
    EXPECT_EQ(r.Get(), 3701687786u);
    EXPECT_EQ(r.Get(), 458299110u);
    EXPECT_EQ(r.Get(), 2500872618u);
    EXPECT_EQ(r.x, 88675123u);
    EXPECT_EQ(r.w, 2500872618u);

    // Same seed, same sequence.
    Rand a(42), b(42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.Get(), b.Get());
}

TEST(Rand, GetFloatCoversZeroToOneInclusive)
{
    struct Case
    {
        uint32_t drawn;
        float expected;
    };
    const Case cases[] = {
        {0u, 0.0f},
        {0x7FFFFFu, 1.0f},
        {0xFF800000u, 0.0f}, // only the low 23 bits count
        {0xFFFFFFFFu, 1.0f},
        {1u, std::bit_cast<float>(0x34000001u)},
        {0x400000u, float(0x400000) * std::bit_cast<float>(0x34000001u)},
    };
    for (const Case& c : cases)
    {
        Rand r = ProducingNext(c.drawn);
        EXPECT_EQ(r.GetFloat(), c.expected) << std::hex << c.drawn;
    }
    Rand r(3);
    for (int i = 0; i < 10000; ++i)
    {
        const float f = r.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(Rand, RangedFloatWeightsMaxByOneMinusT)
{
    struct Case
    {
        uint32_t drawn;
        float min, max, expected;
    };
    const Case cases[] = {
        {0u, 2.0f, 4.0f, 4.0f},
        {0x7FFFFFu, 2.0f, 4.0f, 2.0f},
        {0u, 4.0f, 2.0f, 2.0f},
        {0x7FFFFFu, -1.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        Rand r = ProducingNext(c.drawn);
        EXPECT_EQ(RangedRandom(r, c.min, c.max), c.expected);
    }
    Rand r(9);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = RangedRandom(r, 5.0f, -3.0f);
        ASSERT_GE(v, -3.0f);
        ASSERT_LE(v, 5.0f);
    }
}

TEST(Rand, RangedIntegerCases)
{
    struct Case
    {
        uint32_t drawn;
        int32_t min, max, expected;
    };
    const Case cases[] = {
        {9u, -3, 4, -1},                           // −3 + 9 mod 7
        {9u, 4, -3, 2},                            // 4 − 9 mod 7
        {7u, 0, 1, 0},
        {0xFFFFFFFEu, INT_MIN, INT_MAX, INT_MAX - 1}, // the full span does not overflow
        {0xFFFFFFFEu, INT_MAX, INT_MIN, INT_MIN + 1},
        {5u, 10, 10, 10},
    };
    for (const Case& c : cases)
    {
        Rand r = ProducingNext(c.drawn);
        EXPECT_EQ(RangedRandom(r, c.min, c.max), c.expected) << c.min << " " << c.max;
    }
}

TEST(Rand, RangedIntegerAdvancesOnlyWhenItDraws)
{
    Rand r(77);
    const Rand before = r;
    EXPECT_EQ(RangedRandom(r, 5, 5), 5);
    EXPECT_TRUE(SameState(r, before));

    EXPECT_EQ(RangedRandom(r, 0, 1), 0);
    EXPECT_FALSE(SameState(r, before));

    std::set<int32_t> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(RangedRandom(r, 3, 0));
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3}));
    seen.clear();
    for (int i = 0; i < 1000; ++i)
        seen.insert(RangedRandom(r, -2, 1));
    EXPECT_EQ(seen, (std::set<int32_t>{-2, -1, 0}));
}

TEST(Rand, UnitCircleStaysInsideTheDiscAndFillsItByArea)
{
    Rand r(1234);
    int inner = 0;
    const int count = 20000;
    for (int i = 0; i < count; ++i)
    {
        const Vector2f p = RandomUnitCircle(r);
        const float lengthSquared = p.x * p.x + p.y * p.y;
        ASSERT_LE(lengthSquared, 1.0f + 1e-6f);
        inner += lengthSquared < 0.25f ? 1 : 0;
    }
    // A quarter of the area lies within radius 0.5.
    EXPECT_NEAR(double(inner) / count, 0.25, 0.02);
}

TEST(RandomX4, LanesMatchScalarGeneratorsSeeded367Apart)
{
    RandomX4 four;
    four.SetSeed(math::Int4(5, 1000, 2000, 3000));
    Rand lanes[4] = {Rand(5), Rand(372), Rand(739), Rand(1106)};
    for (int step = 0; step < 50; ++step)
    {
        const math::int4 values = four.Get();
        ASSERT_EQ(uint32_t(math::GetLane<0>(values)), lanes[0].Get());
        ASSERT_EQ(uint32_t(math::GetLane<1>(values)), lanes[1].Get());
        ASSERT_EQ(uint32_t(math::GetLane<2>(values)), lanes[2].Get());
        ASSERT_EQ(uint32_t(math::GetLane<3>(values)), lanes[3].Get());
    }
    const math::float4 f = four.GetFloat();
    EXPECT_EQ(math::GetLane<0>(f), lanes[0].GetFloat());
    EXPECT_EQ(math::GetLane<1>(f), lanes[1].GetFloat());
    EXPECT_EQ(math::GetLane<2>(f), lanes[2].GetFloat());
    EXPECT_EQ(math::GetLane<3>(f), lanes[3].GetFloat());

    // Structure-of-arrays layout: the four x words first.
    uint32_t words[16];
    static_assert(sizeof(words) == sizeof(RandomX4));
    std::memcpy(words, &four, sizeof(words));
    EXPECT_EQ(words[1], lanes[1].x);
    EXPECT_EQ(words[4 + 2], lanes[2].y);
    EXPECT_EQ(words[12 + 3], lanes[3].w);
}

TEST(RandomX4, StartsInTheSeedZeroStateInEveryLane)
{
    RandomX4 four;
    Rand scalar(0);
    const uint32_t expected = scalar.Get();
    const math::int4 values = four.Get();
    for (uint32_t v : {uint32_t(math::GetLane<0>(values)), uint32_t(math::GetLane<1>(values)),
                       uint32_t(math::GetLane<2>(values)), uint32_t(math::GetLane<3>(values))})
        EXPECT_EQ(v, expected);
}

TEST(Rand, EntropySeedsDifferBetweenCalls)
{
    Rand a, b;
    SeedRandomFromEntropy(a);
    SeedRandomFromEntropy(b);
    EXPECT_FALSE(SameState(a, b));
    EXPECT_FALSE(SameState(a, Rand(0)));

    // Without the random devices, calls within one clock tick still differ by the counter.
    Rand c, d;
    SeedRandomFromProcessState(c);
    SeedRandomFromProcessState(d);
    EXPECT_FALSE(SameState(c, d));
}

TEST(Rand, ScriptingGeneratorLivesBetweenStartUpAndShutdown)
{
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(GetScriptingRand(), nullptr);
    StaticInitRegistry::InitializeAll();
    Rand* rand = GetScriptingRand();
    ASSERT_NE(rand, nullptr);
    EXPECT_FALSE(SameState(*rand, Rand(0)));
    rand->Get();
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(GetScriptingRand(), nullptr);
}
