#include "Runtime/Math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Tests/AnimationCurveTestReference.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

Keyframe WeightedKey(float time, float value, float inSlope, float outSlope, float inWeight, float outWeight, int mode)
{
    Keyframe k = Key(time, value, inSlope, outSlope);
    k.inWeight = inWeight;
    k.outWeight = outWeight;
    k.weightedMode = mode;
    return k;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    curve.SetKeys(keys.data(), static_cast<int>(keys.size()));
    return curve;
}

const std::vector<Keyframe> kKeys = {Key(0.0f, 1.0f, 0.0f, 2.0f), Key(1.0f, -1.0f, -0.5f, 1.5f), Key(2.0f, 3.0f, 1.0f, -2.0f),
                                     Key(3.5f, 0.5f, 0.0f, 0.0f)};
const std::vector<Keyframe> kWeightedKeys = {WeightedKey(0.0f, 1.0f, 0.0f, 2.0f, 0.3f, 0.6f, kWeightedModeOut),
                                             WeightedKey(1.0f, -1.0f, -0.5f, 1.5f, 0.1f, 0.2f, kWeightedModeBoth),
                                             WeightedKey(2.0f, 3.0f, 1.0f, -2.0f, 0.7f, 0.9f, kWeightedModeIn),
                                             Key(3.5f, 0.5f, 0.0f, 0.0f)};

TEST(AnimationCurveEditing, ScaleTimeStretchesTheCurve)
{
    for (const auto* keys : {&kKeys, &kWeightedKeys})
    {
        const AnimationCurve original = MakeCurve(*keys);
        AnimationCurve scaled = original;
        scaled.Evaluate(1.0f);
        scaled.ScaleTime(2.0f);
        EXPECT_EQ(scaled.GetKey(2).time, 4.0f);
        EXPECT_EQ(scaled.GetKey(1).outSlope, 0.75f);
        for (int i = 0; i <= 70; ++i)
        {
            const float t = 0.05f * static_cast<float>(i);
            EXPECT_NEAR(scaled.Evaluate(2.0f * t), original.EvaluateWithoutCache(t), 2e-4f) << t;
        }
    }
}

TEST(AnimationCurveEditing, MakeLinearJoinsKeysWithStraightLines)
{
    AnimationCurve curve = MakeCurve(kKeys);
    curve.Evaluate(0.5f);
    curve.MakeLinear();
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
    {
        const Keyframe& a = curve.GetKey(i);
        const Keyframe& b = curve.GetKey(i + 1);
        for (float u : {0.1f, 0.5f, 0.8f})
        {
            const float t = a.time + u * (b.time - a.time);
            EXPECT_NEAR(curve.Evaluate(t), a.value + u * (b.value - a.value), 1e-5f) << t;
        }
    }
}

TEST(AnimationCurveEditing, SmoothTangentBlendsNeighbourSlopes)
{
    // A loop whose first and last keys are the same point: 0 at 0 and 4, 2 at 1, -1 at 3.
    const std::vector<Keyframe> loop = {Key(0.0f, 0.0f, 9.0f, 9.0f), Key(1.0f, 2.0f), Key(3.0f, -1.0f), Key(4.0f, 0.0f, 9.0f, 9.0f)};
    struct Case
    {
        int index;
        float bias;
        float slopePrev;
        float slopeNext;
    };
    const Case cases[] = {
        {1, 0.0f, 2.0f, -1.5f},
        {1, 1.0f, 2.0f, -1.5f},
        {2, -0.5f, -1.5f, 1.0f},
        // The first key's predecessor is the second-to-last key one period earlier.
        {0, 0.0f, 1.0f, 2.0f},
        {0, 0.5f, 1.0f, 2.0f},
        // The last key's successor is the second key one period later.
        {3, 0.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve(loop);
        curve.SmoothTangent(c.index, c.bias);
        const float expected = (1.0f + c.bias) * 0.5f * c.slopePrev + (1.0f - c.bias) * 0.5f * c.slopeNext;
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).inSlope, expected) << c.index << " bias " << c.bias;
        EXPECT_FLOAT_EQ(curve.GetKey(c.index).outSlope, expected) << c.index << " bias " << c.bias;
    }

    AnimationCurve single = MakeCurve({Key(0.0f, 1.0f, 3.0f, 3.0f)});
    single.SmoothTangent(0, 0.0f);
    EXPECT_EQ(single.GetKey(0).outSlope, 3.0f);
}

TEST(AnimationCurveEditing, AddLoopKeyClosesASeamlessLoop)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 5.0f), Key(1.0f, 2.0f), Key(3.0f, -1.0f)});
    curve.AddLoopKey(4.0f);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    const Keyframe& first = curve.GetKey(0);
    const Keyframe& last = curve.GetKey(3);
    EXPECT_EQ(last.time, 4.0f);
    EXPECT_EQ(last.value, first.value);
    EXPECT_FLOAT_EQ(first.outSlope, 1.5f);
    EXPECT_FLOAT_EQ(last.inSlope, first.outSlope);
    EXPECT_FLOAT_EQ(last.outSlope, first.inSlope);

    // Repeating, the curve passes through the seam without a kink.
    curve.SetPostInfinityInternal(kInternalWrapModeRepeat);
    const float h = 1e-3f;
    const float left = (curve.Evaluate(4.0f - h) - curve.Evaluate(4.0f - 2 * h)) / h;
    const float right = (curve.Evaluate(4.0f + 2 * h) - curve.Evaluate(4.0f + h)) / h;
    EXPECT_NEAR(left, right, 0.02f);

    AnimationCurve invalid;
    invalid.AddKey(Key(0.0f, 1.0f));
    invalid.AddKey(Key(kInf, 1.0f));
    const AnimationCurve before = invalid;
    invalid.AddLoopKey(5.0f);
    EXPECT_TRUE(invalid == before);
}

TEST(AnimationCurveEditing, QuaternionLoopContinuity)
{
    const Quaternionf a(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternionf b(0.0f, 0.38268343f, 0.0f, 0.92387953f);
    for (bool negated : {true, false})
    {
        const KeyframeTpl<Quaternionf> keys[] = {KeyframeTpl<Quaternionf>(0.0f, a), KeyframeTpl<Quaternionf>(1.0f, b),
                                                 KeyframeTpl<Quaternionf>(2.0f, negated ? -a : a)};
        AnimationCurveQuat curve;
        curve.SetKeys(keys, 3);
        QuaternionCurveFixLoopContinuity(curve);
        ASSERT_EQ(curve.GetKeyCount(), 3);
        EXPECT_EQ(curve.GetKey(2).value, a);
        // Smoothed as a loop: symmetric about the middle key.
        EXPECT_NEAR(curve.GetKey(2).inSlope.y, 0.0f, 1e-6f);
        // Short arc: w stays positive all the way.
        for (int i = 0; i <= 20; ++i)
            EXPECT_GT(curve.Evaluate(1.0f + 0.05f * static_cast<float>(i)).w, 0.9f);
    }
}

TEST(AnimationCurveEditing, HasWeightedKeys)
{
    EXPECT_FALSE(MakeCurve(kKeys).HasWeightedKeys());
    EXPECT_TRUE(MakeCurve(kWeightedKeys).HasWeightedKeys());
    EXPECT_FALSE(MakeCurve({WeightedKey(0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, kWeightedModeBoth)}).HasWeightedKeys());
}

TEST(AnimationCurveEditing, FindClosestKeyIndex)
{
    const AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 0.0f), Key(3.0f, 0.0f)});
    const float cases[][2] = {{-5.0f, 0}, {0.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.6f, 1}, {1.0f, 1}, {2.0f, 1}, {2.1f, 2}, {9.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(curve.FindClosestKeyIndex(c[0]), static_cast<int>(c[1])) << c[0];
}

void ExpectExtractTraces(const AnimationCurve& source, float start, float end, float tolerance)
{
    AnimationCurve part;
    ASSERT_TRUE(source.ExtractRange(part, start, end)) << start << ".." << end;
    float first, last;
    part.GetRange(first, last);
    EXPECT_NEAR(first, 0.0f, 1e-6f);
    EXPECT_NEAR(last, end - start, 1e-5f);
    for (int i = 0; i <= 100; ++i)
    {
        const float t = (end - start) * static_cast<float>(i) / 100.0f;
        EXPECT_NEAR(part.Evaluate(t), source.EvaluateWithoutCache(start + t), tolerance) << start << ".." << end << " at " << t;
    }
}

TEST(AnimationCurveEditing, ExtractRangeCutsExactKeys)
{
    const AnimationCurve source = MakeCurve({Key(0.0f, 0.0f, 0.0f, 1.0f), Key(1.0f, 2.0f, -1.0f, 3.0f), Key(2.0f, 1.0f, 0.5f, 0.0f)});
    AnimationCurve part;
    ASSERT_TRUE(source.ExtractRange(part, 0.5f, 1.5f));
    ASSERT_EQ(part.GetKeyCount(), 3);
    const float times[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(part.GetKey(i).time, times[i], 1e-6f);
        EXPECT_NEAR(part.GetKey(i).value, source.EvaluateWithoutCache(0.5f + times[i]), 1e-5f);
    }
    ExpectExtractTraces(source, 0.5f, 1.5f, 1e-4f);
}

TEST(AnimationCurveEditing, ExtractRangeTracesTheSource)
{
    const AnimationCurve plain = MakeCurve(kKeys);
    const AnimationCurve weighted = MakeCurve(kWeightedKeys);
    const float ranges[][2] = {{0.25f, 3.25f}, {0.3f, 0.7f}, {1.0f, 2.6f}, {0.0f, 3.5f}, {2.2f, 3.5f}, {1.2f, 1.9f}};
    for (const auto& r : ranges)
    {
        ExpectExtractTraces(plain, r[0], r[1], 2e-4f);
        ExpectExtractTraces(weighted, r[0], r[1], 5e-4f);
    }
}

TEST(AnimationCurveEditing, ExtractRangeOfASteppedSegmentHolds)
{
    const AnimationCurve source = MakeCurve({Key(0.0f, 1.0f, 0.0f, kInf), Key(1.0f, 5.0f), Key(2.0f, 0.0f)});
    AnimationCurve part;
    ASSERT_TRUE(source.ExtractRange(part, 0.5f, 1.5f));
    EXPECT_EQ(part.GetKey(0).value, 1.0f);
    EXPECT_EQ(part.GetKey(0).outSlope, kInf);
    EXPECT_EQ(part.Evaluate(0.25f), 1.0f);
    EXPECT_EQ(part.Evaluate(0.5f), 5.0f);
}

TEST(AnimationCurveEditing, ExtractRangeRefusals)
{
    AnimationCurve invalid;
    invalid.AddKey(Key(0.0f, 1.0f));
    invalid.AddKey(Key(kInf, 1.0f));
    const AnimationCurve source = MakeCurve(kKeys);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const AnimationCurve* curve;
        float start;
        float end;
    };
    const Case cases[] = {
        {&invalid, 0.0f, 1.0f}, {&source, 1.0f, 1.0005f}, {&source, 2.0f, 1.0f}, {&source, 5.0f, 6.0f},
        {&source, -3.0f, -1.0f}, {&source, nan, 1.0f},  {&source, 0.5f, nan},
    };
    for (const Case& c : cases)
    {
        AnimationCurve destination = MakeCurve({Key(7.0f, 7.0f)});
        const AnimationCurve before = destination;
        EXPECT_FALSE(c.curve->ExtractRange(destination, c.start, c.end)) << c.start << ".." << c.end;
        EXPECT_TRUE(destination == before);
    }
}

TEST(AnimationCurveEditing, ExtractRangeIntoItself)
{
    AnimationCurve curve = MakeCurve(kKeys);
    const AnimationCurve original = curve;
    ASSERT_TRUE(curve.ExtractRange(curve, 0.5f, 2.5f));
    for (int i = 0; i <= 20; ++i)
    {
        const float t = 0.1f * static_cast<float>(i);
        EXPECT_NEAR(curve.Evaluate(t), original.EvaluateWithoutCache(0.5f + t), 2e-4f);
    }
}

TEST(AnimationCurveEditing, ConvertWeightedToSampledWithoutWeightsLeavesTheDestination)
{
    AnimationCurve destination;
    EXPECT_FALSE(ConvertWeightedToSampled(MakeCurve(kKeys), destination, 30.0f));
    EXPECT_EQ(destination.GetKeyCount(), 0);
}

TEST(AnimationCurveEditing, ConvertWeightedToSampledSamplesOnlyWeightedSegments)
{
    // Unweighted, weighted, unweighted, weighted.
    const std::vector<Keyframe> keys = {Key(0.0f, 0.0f, 0.0f, 1.0f), WeightedKey(1.0f, 1.0f, 1.0f, 2.0f, 0.3f, 0.8f, kWeightedModeOut),
                                        Key(2.0f, 0.0f, -1.0f, 0.5f), WeightedKey(3.0f, 2.0f, 0.0f, 0.0f, 0.1f, 0.3f, kWeightedModeOut),
                                        Key(3.25f, 1.0f)};
    AnimationCurve source = MakeCurve(keys);
    source.SetPostInfinityInternal(kInternalWrapModePingPong);
    AnimationCurve sampled;
    ASSERT_TRUE(ConvertWeightedToSampled(source, sampled, 10.0f));
    EXPECT_FALSE(sampled.HasWeightedKeys());
    EXPECT_EQ(sampled.GetPostInfinityInternal(), kInternalWrapModePingPong);

    std::vector<float> expectedTimes = {0.0f, 1.0f};
    for (int k = 11; k < 20; ++k)
        expectedTimes.push_back(static_cast<float>(k) / 10.0f);
    expectedTimes.insert(expectedTimes.end(), {2.0f, 3.0f, 3.1f, 3.2f, 3.25f});
    ASSERT_EQ(sampled.GetKeyCount(), static_cast<int>(expectedTimes.size()));
    for (int i = 0; i < sampled.GetKeyCount(); ++i)
    {
        const Keyframe& k = sampled.GetKey(i);
        EXPECT_FLOAT_EQ(k.time, expectedTimes[i]);
        EXPECT_NEAR(k.value, source.EvaluateWithoutCache(k.time), 1e-6f) << k.time;
    }
    // Keys before the first weighted segment come through, the first weighted segment's left key
    // loses its out-slope to the line towards the first sample.
    EXPECT_EQ(sampled.GetKey(0), source.GetKey(0));
    EXPECT_EQ(sampled.GetKey(1).inSlope, 1.0f);
    // Sampled stretches are straight lines; the unweighted segment 2..3 keeps its tangents.
    for (float t : {1.13f, 1.57f, 3.05f, 3.2f})
    {
        int i = 0;
        while (sampled.GetKey(i + 1).time <= t)
            ++i;
        const Keyframe& a = sampled.GetKey(i);
        const Keyframe& b = sampled.GetKey(i + 1);
        EXPECT_NEAR(sampled.Evaluate(t), a.value + (t - a.time) / (b.time - a.time) * (b.value - a.value), 1e-5f) << t;
    }
    EXPECT_EQ(sampled.GetKey(11).outSlope, 0.5f);
    EXPECT_NEAR(sampled.Evaluate(2.5f), source.Evaluate(2.5f), 1e-5f);
}
} // namespace

namespace
{
// Each component of a vector curve follows its own keys: here components 0 and 2 are the
// scalar test curves and component 1 is stepped.
TEST(AnimationCurveEditing, VectorCurvesEditPerComponent)
{
    std::vector<KeyframeTpl<Vector3f>> keys;
    for (size_t i = 0; i < kWeightedKeys.size(); ++i)
    {
        const Keyframe& w = kWeightedKeys[i];
        const Keyframe& p = kKeys[i];
        KeyframeTpl<Vector3f> k(w.time, Vector3f(w.value, static_cast<float>(i), p.value));
        k.inSlope = Vector3f(w.inSlope, 0.0f, p.inSlope);
        k.outSlope = Vector3f(w.outSlope, kInf, p.outSlope);
        k.inWeight = Vector3f(w.inWeight, 0.5f, kDefaultWeight);
        k.outWeight = Vector3f(w.outWeight, 0.5f, kDefaultWeight);
        k.weightedMode = w.weightedMode;
        keys.push_back(k);
    }
    AnimationCurveVec3 curve;
    curve.SetKeys(keys.data(), static_cast<int>(keys.size()));
    const AnimationCurve weighted = MakeCurve(kWeightedKeys);
    const AnimationCurve plain = MakeCurve(kKeys);

    AnimationCurveVec3 part;
    ASSERT_TRUE(curve.ExtractRange(part, 0.4f, 2.7f));
    for (int i = 0; i <= 50; ++i)
    {
        const float t = 2.3f * static_cast<float>(i) / 50.0f;
        const Vector3f v = part.Evaluate(t);
        EXPECT_NEAR(v.x, weighted.EvaluateWithoutCache(0.4f + t), 5e-4f) << t;
        EXPECT_EQ(v.y, curve.EvaluateWithoutCache(0.4f + t).y) << t;
        EXPECT_NEAR(v.z, plain.EvaluateWithoutCache(0.4f + t), 5e-4f) << t;
    }

    AnimationCurveVec3 sampled;
    ASSERT_TRUE(ConvertWeightedToSampled(curve, sampled, 20.0f));
    EXPECT_FALSE(sampled.HasWeightedKeys());
    for (int i = 0; i < sampled.GetKeyCount(); ++i)
    {
        const KeyframeTpl<Vector3f>& k = sampled.GetKey(i);
        const Vector3f expected = curve.EvaluateWithoutCache(k.time);
        EXPECT_NEAR(k.value.x, expected.x, 1e-6f);
        EXPECT_NEAR(k.value.z, expected.z, 1e-6f);
    }
}
} // namespace
