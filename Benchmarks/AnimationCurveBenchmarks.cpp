// Curve sampling as an animation does it, time advancing a little per frame: the cached
// evaluation against the uncached one and against an outside reference, a plain binary search
// with a Hermite evaluation per sample (what the cache saves).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"

namespace
{
constexpr int kKeyCount = 64;
constexpr int kSamples = 4096;

std::vector<Keyframe> MakeKeys()
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe k(static_cast<float>(i) * 0.25f, static_cast<float>((i * 7919) % 13) - 6.0f);
        k.inSlope = static_cast<float>(i % 5) - 2.0f;
        k.outSlope = k.inSlope;
        keys.push_back(k);
    }
    return keys;
}

AnimationCurve MakeCurve(int wrapMode)
{
    const std::vector<Keyframe> keys = MakeKeys();
    AnimationCurve curve;
    curve.SetKeys(keys.data(), static_cast<int>(keys.size()));
    curve.SetPreInfinityInternal(wrapMode);
    curve.SetPostInfinityInternal(wrapMode);
    return curve;
}

// Covers the key range about twice, so the repeat mode wraps once.
float SampleTime(int i)
{
    return static_cast<float>(i) * (2.0f * 0.25f * kKeyCount / kSamples);
}

void CurveEvaluateCachedRepeat(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve(kInternalWrapModeRepeat);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
            sum += curve.Evaluate(SampleTime(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(CurveEvaluateCachedRepeat);

void CurveEvaluateWithoutCacheRepeat(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve(kInternalWrapModeRepeat);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
            sum += curve.EvaluateWithoutCache(SampleTime(i));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(CurveEvaluateWithoutCacheRepeat);

void ReferenceBinarySearchHermite(benchmark::State& state)
{
    const std::vector<Keyframe> keys = MakeKeys();
    const float first = keys.front().time;
    const float length = keys.back().time - first;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kSamples; ++i)
        {
            float t = SampleTime(i);
            t = first + (t - first - length * std::floor((t - first) / length));
            auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
            const size_t lhs = std::clamp<size_t>(static_cast<size_t>(it - keys.begin()), 1, keys.size() - 1) - 1;
            const Keyframe& l = keys[lhs];
            const Keyframe& r = keys[lhs + 1];
            const float dt = r.time - l.time;
            const float u = (t - l.time) / dt;
            const float u2 = u * u, u3 = u2 * u;
            sum += l.value * (2 * u3 - 3 * u2 + 1) + dt * l.outSlope * (u3 - 2 * u2 + u) + dt * r.inSlope * (u3 - u2) +
                   r.value * (3 * u2 - 2 * u3);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(ReferenceBinarySearchHermite);
} // namespace

BENCHMARK_MAIN();
