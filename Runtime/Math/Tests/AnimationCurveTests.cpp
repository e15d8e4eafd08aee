#include "Runtime/Math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Tests/AnimationCurveTestReference.h"
#include "Runtime/Math/Vector3.h"

namespace
{
using CurveTestReference::RefKey;
constexpr float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys, int pre = kInternalWrapModeClamp, int post = kInternalWrapModeClamp)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), static_cast<int>(keys.size()));
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}

std::vector<RefKey> ToRef(const AnimationCurve& curve)
{
    std::vector<RefKey> keys;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const Keyframe& k = curve.GetKey(i);
        keys.push_back({k.time, k.value, k.inSlope, k.outSlope, k.weightedMode, k.inWeight, k.outWeight});
    }
    return keys;
}

const std::vector<Keyframe> kWavyKeys = {Key(-0.5f, 2.0f, 0.0f, 1.5f), Key(0.25f, -1.0f, -3.0f, 2.0f),
                                         Key(1.0f, 0.5f, 0.7f, -0.4f), Key(2.5f, 3.0f, 1.0f, 1.0f),
                                         Key(3.0f, 2.0f, -2.0f, 5.0f)};

TEST(AnimationCurve, OneKeyIsConstantWhateverTheModes)
{
    const int modes[] = {kInternalWrapModePingPong, kInternalWrapModeRepeat, kInternalWrapModeClamp, kInternalWrapModeDefault};
    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve curve = MakeCurve({Key(2.0f, 7.5f, 3.0f, -1.0f)}, pre, post);
            for (float t : {-100.0f, 0.0f, 2.0f, 2.5f, 1e6f})
            {
                EXPECT_EQ(curve.Evaluate(t), 7.5f);
                EXPECT_EQ(curve.EvaluateClamp(t), 7.5f);
                EXPECT_EQ(curve.EvaluateWithoutCache(t), 7.5f);
            }
        }
}

TEST(AnimationCurve, EmptyOrNonFiniteRangeEvaluatesToZero)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);
    float first, last;
    empty.GetRange(first, last);
    EXPECT_EQ(first, kInf);
    EXPECT_EQ(last, -kInf);
    EXPECT_FALSE(empty.IsValid());

    // Only SetKeys filters keys: AddKey takes what it is given.
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 1.0f));
    curve.AddKey(Key(kInf, 2.0f));
    EXPECT_FALSE(curve.IsValid());
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurve, UnitRampByWrapMode)
{
    struct Case
    {
        int mode;
        float t;
        float expected;
    };
    const Case cases[] = {
        {kInternalWrapModeClamp, 0.5f, 0.5f},    {kInternalWrapModeClamp, -1.0f, 0.0f},
        {kInternalWrapModeClamp, 2.0f, 1.0f},    {kInternalWrapModeClamp, 1.0f, 1.0f},
        {kInternalWrapModeRepeat, 1.5f, 0.5f},   {kInternalWrapModeRepeat, 1.0f, 0.0f},
        {kInternalWrapModeRepeat, -0.75f, 0.15625f},
        {kInternalWrapModePingPong, 1.5f, 0.5f}, {kInternalWrapModePingPong, 1.0f, 1.0f},
        {kInternalWrapModePingPong, 1.75f, 0.15625f}, {kInternalWrapModePingPong, -0.25f, 0.15625f},
        {kInternalWrapModeDefault, 1.25f, 0.15625f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)}, c.mode, c.mode);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-6f) << "mode " << c.mode << " t " << c.t;
    }
}

TEST(AnimationCurve, WrapTimeByMode)
{
    struct Case
    {
        int mode;
        float t;
        float expected;
    };
    const Case cases[] = {
        {kInternalWrapModeRepeat, 4.0f, 2.0f},   {kInternalWrapModeRepeat, 0.5f, 2.5f},
        {kInternalWrapModePingPong, 4.0f, 2.0f}, {kInternalWrapModePingPong, 5.5f, 1.5f},
        {kInternalWrapModePingPong, 0.5f, 1.5f}, {kInternalWrapModeClamp, 9.0f, 3.0f},
        {kInternalWrapModeClamp, -9.0f, 1.0f},   {kInternalWrapModeDefault, 4.0f, 2.0f},
        {7, 4.0f, 2.0f}, // unknown modes repeat
        {kInternalWrapModePingPong, 2.0f, 2.0f}, // inside the range nothing changes
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(1.0f, 0.0f), Key(3.0f, 1.0f)}, c.mode, c.mode);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.t), c.expected) << "mode " << c.mode << " t " << c.t;
    }
}

// Sweeps time forwards and backwards over several periods: the cached path, a fresh cache per
// call and the uncached path all follow the double-precision Hermite.
TEST(AnimationCurve, EvaluationPathsMatchDoubleReference)
{
    const int modes[] = {kInternalWrapModePingPong, kInternalWrapModeRepeat, kInternalWrapModeClamp, kInternalWrapModeDefault};
    for (int pre : modes)
        for (int post : modes)
        {
            AnimationCurve curve = MakeCurve(kWavyKeys, pre, post);
            const std::vector<RefKey> ref = ToRef(curve);
            for (int pass = 0; pass < 2; ++pass)
                for (int step = 0; step <= 700; ++step)
                {
                    const int i = pass == 0 ? step : 700 - step;
                    const float t = -7.0f + 0.02137f * static_cast<float>(i);
                    const double expected = CurveTestReference::Evaluate(ref, t, pre, post);
                    EXPECT_NEAR(curve.Evaluate(t), expected, 2e-4) << pre << "/" << post << " t " << t;
                    AnimationCurve::Cache fresh;
                    EXPECT_NEAR(curve.Evaluate(t, &fresh), expected, 2e-4) << pre << "/" << post << " t " << t;
                    EXPECT_NEAR(curve.EvaluateWithoutCache(t), expected, 2e-4) << pre << "/" << post << " t " << t;
                    const double clamped = CurveTestReference::Evaluate(ref, t, kInternalWrapModeClamp, kInternalWrapModeClamp);
                    EXPECT_NEAR(curve.EvaluateClamp(t), clamped, 2e-4) << " t " << t;
                }
        }
}

TEST(AnimationCurve, ForeignCacheIndexBeyondTheKeysIsOnlyAHint)
{
    std::vector<Keyframe> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(Key(static_cast<float>(i), static_cast<float>(i * i)));
    AnimationCurve longCurve = MakeCurve(many);
    AnimationCurve shortCurve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 0.0f)});

    AnimationCurve::Cache cache;
    longCurve.Evaluate(10.5f, &cache);
    EXPECT_EQ(cache.index, 10);
    // Outside the cached interval, so the short curve searches with a hint it does not have.
    EXPECT_NEAR(shortCurve.Evaluate(1.5f, &cache), 0.5f, 1e-6f);
    longCurve.Evaluate(10.5f, &cache);
    EXPECT_NEAR(shortCurve.EvaluateClamp(0.5f, &cache), 0.5f, 1e-6f);
}

TEST(AnimationCurve, InfiniteSlopeHoldsTheLeftValue)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 1.0f, 0.0f, kInf), Key(1.0f, 5.0f), Key(2.0f, 3.0f, kInf, 0.0f)});
    for (float t : {0.0f, 0.25f, 0.999f})
    {
        EXPECT_EQ(curve.Evaluate(t), 1.0f) << t;
        EXPECT_EQ(curve.EvaluateWithoutCache(t), 1.0f) << t;
    }
    EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
    // An infinite in-slope on the right key steps the segment too.
    EXPECT_EQ(curve.Evaluate(1.5f), 5.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(1.5f), 5.0f);
    EXPECT_EQ(curve.Evaluate(2.0f), 3.0f);
}

TEST(AnimationCurve, VectorCurveStepsPerComponent)
{
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(1.0f, 2.0f, 3.0f));
    KeyframeTpl<Vector3f> b(1.0f, Vector3f(3.0f, 6.0f, 9.0f));
    a.outSlope = Vector3f(0.0f, kInf, 0.0f);
    a.inSlope = Vector3f(-1.0f, 0.0f, 1.0f);
    b.inSlope = Vector3f(2.0f, 0.0f, -1.0f);
    const KeyframeTpl<Vector3f> keys[] = {a, b};
    AnimationCurveVec3 curve;
    curve.SetKeys(keys, 2);

    for (float t : {0.2f, 0.5f, 0.9f})
    {
        const Vector3f v = curve.Evaluate(t);
        const Vector3f w = curve.EvaluateWithoutCache(t);
        for (int c : {0, 2})
        {
            AnimationCurve scalar = MakeCurve({Key(0.0f, a.value[c], a.inSlope[c], a.outSlope[c]), Key(1.0f, b.value[c], b.inSlope[c], b.outSlope[c])});
            EXPECT_NEAR(v[c], scalar.Evaluate(t), 1e-6f);
            EXPECT_NEAR(w[c], scalar.Evaluate(t), 1e-5f);
        }
        EXPECT_EQ(v.y, 2.0f);
        EXPECT_EQ(w.y, 2.0f);
    }
}

TEST(AnimationCurve, QuaternionCurveStepsTheWholeValue)
{
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    KeyframeTpl<Quaternionf> b(1.0f, Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    const KeyframeTpl<Quaternionf> smoothKeys[] = {a, b};
    AnimationCurveQuat smooth;
    smooth.SetKeys(smoothKeys, 2);
    const Quaternionf mid = smooth.Evaluate(0.5f);
    // Component-wise blend, not renormalised.
    EXPECT_NEAR(mid.y, 0.35355338f, 1e-6f);
    EXPECT_NEAR(mid.w, 0.85355338f, 1e-6f);

    a.outSlope = Quaternionf(0.0f, 0.0f, kInf, 0.0f);
    const KeyframeTpl<Quaternionf> steppedKeys[] = {a, b};
    AnimationCurveQuat stepped;
    stepped.SetKeys(steppedKeys, 2);
    EXPECT_EQ(stepped.Evaluate(0.5f), a.value);
    EXPECT_EQ(stepped.EvaluateWithoutCache(0.5f), a.value);
}

TEST(AnimationCurve, WeightedSegmentWithDefaultWeightsMatchesHermite)
{
    std::vector<Keyframe> weightedKeys = kWavyKeys;
    for (Keyframe& k : weightedKeys)
        k.weightedMode = kWeightedModeBoth; // weights are the constructor's 1/3
    AnimationCurve plain = MakeCurve(kWavyKeys);
    AnimationCurve weighted = MakeCurve(weightedKeys);
    for (int i = 0; i <= 400; ++i)
    {
        const float t = -0.5f + 3.5f * static_cast<float>(i) / 400.0f;
        EXPECT_NEAR(weighted.Evaluate(t), plain.EvaluateWithoutCache(t), 1e-4f) << t;
    }
}

TEST(AnimationCurve, WeightedSegmentsMatchDoubleReference)
{
    std::vector<Keyframe> keys = kWavyKeys;
    const float weights[][2] = {{0.1f, 0.9f}, {0.8f, 0.05f}, {0.5f, 0.5f}, {0.02f, 0.6f}, {0.3f, 1.0f}};
    for (size_t i = 0; i < keys.size(); ++i)
    {
        keys[i].inWeight = weights[i][0];
        keys[i].outWeight = weights[i][1];
        keys[i].weightedMode = static_cast<int>(i % 4);
    }
    AnimationCurve curve = MakeCurve(keys);
    const std::vector<RefKey> ref = ToRef(curve);
    for (int i = 0; i <= 500; ++i)
    {
        const float t = -0.5f + 3.5f * static_cast<float>(i) / 500.0f;
        const double expected = CurveTestReference::Evaluate(ref, t, kInternalWrapModeClamp, kInternalWrapModeClamp);
        EXPECT_NEAR(curve.Evaluate(t), expected, 5e-4) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), expected, 5e-4) << t;
    }
}

TEST(AnimationCurve, SolveBezierParameterInvertsTheTimePolynomial)
{
    EXPECT_EQ(SolveBezierParameter(0.0f, kDefaultWeight, 1.0f - kDefaultWeight), 0.0f);
    EXPECT_EQ(SolveBezierParameter(1.0f, kDefaultWeight, 1.0f - kDefaultWeight), 1.0f);

    // Cubic (both discriminant signs), quadratic and linear time polynomials.
    const float shapes[][2] = {{0.1f, 0.9f}, {0.9f, 0.1f}, {0.05f, 0.2f}, {0.7f, 0.95f}, {0.2f, 0.53333336f}, {kDefaultWeight, 1.0f - kDefaultWeight}};
    for (const auto& shape : shapes)
        for (int i = 0; i <= 20; ++i)
        {
            const float u = static_cast<float>(i) / 20.0f;
            const float s = SolveBezierParameter(u, shape[0], shape[1]);
            ASSERT_GE(s, 0.0f);
            ASSERT_LE(s, 1.0f);
            const double time = CurveTestReference::BezierTime(s, shape[0], shape[1]);
            EXPECT_NEAR(time, u, 2e-4) << "w1 " << shape[0] << " x2 " << shape[1] << " u " << u;
        }
}

TEST(AnimationCurve, AddKeyKeepsOrderAndRejectsEqualTimes)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(2.0f, 2.0f)});
    EXPECT_EQ(curve.AddKey(Key(1.0f, 5.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(-1.0f, 5.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(3.0f, 5.0f)), 4);
    const AnimationCurve before = curve;
    EXPECT_EQ(curve.AddKey(Key(1.0f, 9.0f)), -1);
    EXPECT_TRUE(curve == before);
    // A key of the curve itself can be added back elsewhere.
    Keyframe copy = curve.GetKey(1);
    copy.time = 0.5f;
    EXPECT_EQ(curve.AddKey(copy), 2);
}

TEST(AnimationCurve, KeyChangesResetTheCache)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-6f);
    curve.AddKey(Key(0.25f, 4.0f));
    EXPECT_NEAR(curve.Evaluate(0.5f), CurveTestReference::Evaluate(ToRef(curve), 0.5f, 2, 2), 1e-5);
    curve.SetPostInfinityInternal(kInternalWrapModeRepeat);
    EXPECT_NEAR(curve.Evaluate(1.25f), 4.0f, 1e-6f);
}

TEST(AnimationCurve, MoveKey)
{
    struct Case
    {
        int index;
        float newTime;
        int expectedIndex;
        float expectedTime;
    };
    const Case cases[] = {
        {1, 2.5f, 2, 2.5f},        // past its neighbour
        {1, 1.999995f, 1, 1.0f},   // onto the next key: keeps its time
        {2, 1.000004f, 2, 2.0f},   // onto the previous key
        {0, -1.0f, 0, -1.0f},      // outside the range
        {1, 0.0f, -1, 1.0f},       // onto the first key's time: refused
        {1, 3.0f, -1, 1.0f},       // onto the last key's time: refused
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 2.0f), Key(3.0f, 3.0f)});
        const AnimationCurve before = curve;
        const Keyframe moved = Key(c.newTime, 42.0f);
        const int index = curve.MoveKey(c.index, moved);
        EXPECT_EQ(index, c.expectedIndex) << c.index << " -> " << c.newTime;
        ASSERT_EQ(curve.GetKeyCount(), 4);
        if (index < 0)
        {
            EXPECT_TRUE(curve == before) << "a refused move leaves the curve as it was";
            continue;
        }
        EXPECT_EQ(curve.GetKey(index).time, c.expectedTime);
        EXPECT_EQ(curve.GetKey(index).value, 42.0f);
        for (int i = 1; i < 4; ++i)
            EXPECT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time);
    }
}

TEST(AnimationCurve, SetKeysDropsInvalidKeysAndSorts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Keyframe keys[] = {Key(3.0f, 3.0f), Key(nan, 1.0f), Key(1.0f, 1.0f), Key(2.0f, kInf), Key(-kInf, 0.0f), Key(0.0f, 0.0f), Key(2.0f, nan)};
    AnimationCurve curve;
    curve.SetKeys(keys, 7);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(2).time, 3.0f);

    AnimationCurveVec3 vectors;
    KeyframeTpl<Vector3f> v[] = {KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)), KeyframeTpl<Vector3f>(0.0f, Vector3f(0, nan, 0))};
    vectors.SetKeys(v, 2);
    ASSERT_EQ(vectors.GetKeyCount(), 1);
    EXPECT_EQ(vectors.GetKey(0).time, 1.0f);
}

TEST(AnimationCurve, RemoveKeysErasesARange)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f), Key(2.0f, 2.0f), Key(3.0f, 3.0f)});
    curve.Evaluate(2.5f);
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
    EXPECT_NEAR(curve.Evaluate(2.5f), CurveTestReference::Evaluate(ToRef(curve), 2.5f, 2, 2), 1e-5);
}

TEST(AnimationCurve, ScriptWrapModes)
{
    const int toInternal[][2] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {8, 2}, {-1, 2}, {5, 2}};
    for (const auto& c : toInternal)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c[0]);
        curve.SetPostInfinity(c[0]);
        EXPECT_EQ(curve.GetPreInfinityInternal(), c[1]) << c[0];
        EXPECT_EQ(curve.GetPostInfinityInternal(), c[1]) << c[0];
    }
    const int toScript[][2] = {{0, 4}, {1, 2}, {2, 8}, {3, 0}, {9, 8}};
    for (const auto& c : toScript)
    {
        AnimationCurve curve;
        curve.SetPreInfinityInternal(c[0]);
        EXPECT_EQ(curve.GetPreInfinity(), c[1]) << c[0];
    }
}

TEST(AnimationCurve, EqualityComparesKeysModesAndRotationOrder)
{
    const AnimationCurve a = MakeCurve(kWavyKeys);
    AnimationCurve b = MakeCurve(kWavyKeys);
    EXPECT_TRUE(a == b);
    b.SetRotationOrder(OrderXYZ);
    EXPECT_FALSE(a == b);
    b = MakeCurve(kWavyKeys, kInternalWrapModeRepeat);
    EXPECT_FALSE(a == b);
    std::vector<Keyframe> keys = kWavyKeys;
    keys[2].outWeight = 0.5f;
    EXPECT_FALSE(a == MakeCurve(keys));
}
} // namespace

namespace
{
// SetKeys keeps keys that share a time; such a curve still evaluates to finite values.
TEST(AnimationCurve, KeysSharingATimeEvaluateFinitely)
{
    const std::vector<std::vector<Keyframe>> curves = {
        {Key(1.0f, 2.0f, 1.0f, 1.0f), Key(1.0f, 3.0f, -1.0f, 0.5f)},
        {Key(0.0f, 0.0f), Key(1.0f, 2.0f), Key(1.0f, 3.0f), Key(2.0f, 1.0f)},
    };
    for (const auto& keys : curves)
        for (int mode = 0; mode < 4; ++mode)
        {
            AnimationCurve curve = MakeCurve(keys, mode, mode);
            ASSERT_EQ(curve.GetKeyCount(), static_cast<int>(keys.size()));
            for (float t : {-2.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 3.25f})
            {
                EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << mode << " " << t;
                EXPECT_TRUE(std::isfinite(curve.EvaluateClamp(t))) << mode << " " << t;
                EXPECT_TRUE(std::isfinite(curve.EvaluateWithoutCache(t))) << mode << " " << t;
            }
        }
}
} // namespace

namespace
{
// Records the names and order of the fields a Transfer visits.
struct FieldNameRecorder
{
    std::vector<std::string> names;
    template <class T>
    void Transfer(T&, const char* name)
    {
        names.push_back(name);
    }
};

TEST(AnimationCurve, StoredFieldsAndDefaultKey)
{
    const Keyframe key;
    EXPECT_EQ(key.time, 0.0f);
    EXPECT_EQ(key.value, 0.0f);
    EXPECT_EQ(key.inSlope, 0.0f);
    EXPECT_EQ(key.outSlope, 0.0f);
    EXPECT_EQ(key.weightedMode, 0);
    EXPECT_EQ(key.inWeight, 0.33333334f);
    EXPECT_EQ(key.outWeight, 0.33333334f);

    FieldNameRecorder keyFields;
    Keyframe(key).Transfer(keyFields);
    EXPECT_EQ(keyFields.names, (std::vector<std::string>{"time", "value", "inSlope", "outSlope", "weightedMode", "inWeight", "outWeight"}));

    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
    EXPECT_EQ(curve.GetPreInfinityInternal(), kInternalWrapModeClamp);
    EXPECT_EQ(curve.GetRotationOrder(), OrderZXY);
    FieldNameRecorder curveFields;
    curve.Transfer(curveFields);
    EXPECT_EQ(curveFields.names, (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}));
}
} // namespace
