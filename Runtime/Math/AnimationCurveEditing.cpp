// Operations that change a curve's shape: time scaling, linear and smoothed tangents, loops,
// range extraction with exact cut keys, and sampling of weighted segments.
#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/AnimationCurveSegment.h"
#include "Runtime/Math/AnimationCurveValue.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Slope given to a cut in a segment too short to divide by.
constexpr float kShortSegmentSlope = 5729578.0f;
constexpr float kShortSegmentLength = 1.7453293e-7f;

inline float Lerp1(float a, float b, float s)
{
    return a + (b - a) * s;
}

// Sets the slope between two neighbouring keys to the straight line through them.
template <class T>
void MakeLinearPair(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const float dt = lhs.time - rhs.time;
    const float* lv = CurveValue::Ptr(lhs.value);
    const float* rv = CurveValue::Ptr(rhs.value);
    float* lo = CurveValue::Ptr(lhs.outSlope);
    float* ri = CurveValue::Ptr(rhs.inSlope);
    for (int c = 0; c < n; ++c)
    {
        const float slope = (lv[c] - rv[c]) / dt;
        lo[c] = slope;
        ri[c] = slope;
    }
}

template <class T>
bool IsZero(const T& v)
{
    const float* p = CurveValue::Ptr(v);
    for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        if (p[c] != 0.0f)
            return false;
    return true;
}

// A key at x cutting the segment (lhs, rhs) so that the two halves trace the original
// segment. Weighted segments also adjust the neighbours' weights to their shorter halves.
template <class T>
KeyframeTpl<T> SplitSegment(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs, float x)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    KeyframeTpl<T> key(x, lhs.value);

    if (lhs.value == rhs.value && IsZero(lhs.outSlope) && IsZero(rhs.inSlope))
        return key;

    const float dt = rhs.time - lhs.time;
    const float u = dt != 0.0f ? (x - lhs.time) / dt : 0.0f;
    if (u < -1e-5f)
        return key;
    if (u > 1.00001f)
    {
        key.value = rhs.value;
        return key;
    }

    const float* lv = CurveValue::Ptr(lhs.value);
    const float* rv = CurveValue::Ptr(rhs.value);
    const float* lo = CurveValue::Ptr(lhs.outSlope);
    const float* ri = CurveValue::Ptr(rhs.inSlope);
    float* value = CurveValue::Ptr(key.value);
    float* inSlope = CurveValue::Ptr(key.inSlope);
    float* outSlope = CurveValue::Ptr(key.outSlope);
    float* inWeight = CurveValue::Ptr(key.inWeight);
    float* outWeight = CurveValue::Ptr(key.outWeight);
    bool step[4];
    CurveValue::StepMask(lhs.outSlope, rhs.inSlope, step);

    if (!CurveSegment::IsWeighted(lhs, rhs))
    {
        for (int c = 0; c < n; ++c)
        {
            const float a = dt * lo[c];
            const float b = dt * ri[c];
            float slope;
            if (step[c])
            {
                value[c] = lv[c];
                slope = kInfinity;
            }
            else
            {
                value[c] = CurveSegment::Hermite(u, lv[c], rv[c], a, b);
                slope = dt <= kShortSegmentLength ? kShortSegmentSlope : CurveSegment::HermiteDerivative(u, lv[c], rv[c], a, b) / dt;
            }
            inSlope[c] = slope;
            outSlope[c] = slope;
        }
        return key;
    }

    // De Casteljau on the value and the normalised time control polygons.
    float* lhsOutWeight = CurveValue::Ptr(lhs.outWeight);
    float* rhsInWeight = CurveValue::Ptr(rhs.inWeight);
    for (int c = 0; c < n; ++c)
    {
        const float w1 = CurveSegment::OutWeight(lhs, c);
        const float w2 = CurveSegment::InWeight(rhs, c);
        const float s = SolveBezierParameter(u, w1, 1.0f - w2);

        const float p0 = lv[c];
        const float p1 = lv[c] + dt * lo[c] * w1;
        const float p2 = rv[c] - dt * ri[c] * w2;
        const float p3 = rv[c];
        const float q0 = Lerp1(p0, p1, s);
        const float q1 = Lerp1(p1, p2, s);
        const float q2 = Lerp1(p2, p3, s);
        const float r0 = Lerp1(q0, q1, s);
        const float r1 = Lerp1(q1, q2, s);

        const float tq0 = w1 * s;
        const float tq1 = Lerp1(w1, 1.0f - w2, s);
        const float tq2 = Lerp1(1.0f - w2, 1.0f, s);
        const float tr0 = Lerp1(tq0, tq1, s);
        const float tr1 = Lerp1(tq1, tq2, s);

        if (step[c])
        {
            value[c] = lv[c];
            inSlope[c] = kInfinity;
            outSlope[c] = kInfinity;
            inWeight[c] = 0.0f;
            outWeight[c] = 0.0f;
        }
        else
        {
            value[c] = Lerp1(r0, r1, s);
            const float slope = (r1 - r0) / (tr1 - tr0) / dt;
            inSlope[c] = slope;
            outSlope[c] = slope;
            inWeight[c] = (u - tr0) / u;
            outWeight[c] = (tr1 - u) / (1.0f - u);
        }
        lhsOutWeight[c] = tq0 / u;
        rhsInWeight[c] = (1.0f - tq2) / (1.0f - u);
    }
    key.weightedMode = kWeightedModeBoth;
    lhs.weightedMode |= kWeightedModeOut;
    rhs.weightedMode |= kWeightedModeIn;
    return key;
}

template <class T>
void DropInvalidKeys(dynamic_array<KeyframeTpl<T>>& keys)
{
    auto invalid = [](const KeyframeTpl<T>& k) { return !std::isfinite(k.time) || !CurveValue::AllFinite(k.value); };
    keys.erase(std::remove_if(keys.begin(), keys.end(), invalid), keys.end());
}
} // namespace

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        float* in = CurveValue::Ptr(key.inSlope);
        float* out = CurveValue::Ptr(key.outSlope);
        for (int c = 0; c < n; ++c)
        {
            in[c] /= factor;
            out[c] /= factor;
        }
    }
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::MakeLinear()
{
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
        MakeLinearPair(m_Curve[i], m_Curve[i + 1]);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SmoothTangent(int index, float bias)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;

    // The first and the last key are the same point of the loop: the first key's predecessor
    // is the second-to-last key one period earlier, the last key's successor the second key
    // one period later.
    const float period = m_Curve[count - 1].time - m_Curve[0].time;
    const Keyframe& key = m_Curve[index];
    int prev = index - 1;
    float prevTime = 0.0f;
    if (index == 0)
    {
        prev = count - 2;
        prevTime = m_Curve[prev].time - period;
    }
    else
        prevTime = m_Curve[prev].time;
    int next = index + 1;
    float nextTime = 0.0f;
    if (index == count - 1)
    {
        next = 1;
        nextTime = m_Curve[next].time + period;
    }
    else
        nextTime = m_Curve[next].time;

    const float dtPrev = key.time - prevTime;
    const float dtNext = nextTime - key.time;
    const float* v = CurveValue::Ptr(key.value);
    const float* vPrev = CurveValue::Ptr(m_Curve[prev].value);
    const float* vNext = CurveValue::Ptr(m_Curve[next].value);
    T slope;
    float* s = CurveValue::Ptr(slope);
    for (int c = 0; c < n; ++c)
    {
        const float slopePrev = std::fabs(dtPrev) > 1e-5f ? (v[c] - vPrev[c]) / dtPrev : 0.0f;
        const float slopeNext = std::fabs(dtNext) > 1e-5f ? (vNext[c] - v[c]) / dtNext : 0.0f;
        s[c] = (1.0f + bias) * 0.5f * slopePrev + (1.0f - bias) * 0.5f * slopeNext;
    }
    m_Curve[index].inSlope = slope;
    m_Curve[index].outSlope = slope;
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::AddLoopKey(float time)
{
    if (!IsValid())
        return;
    Keyframe key(time, m_Curve[0].value);
    key.inSlope = m_Curve[0].outSlope;
    key.outSlope = m_Curve[0].outSlope;
    AddKey(key);
    SmoothTangent(0, 0.0f);
    SmoothTangent(GetKeyCount() - 1, 0.0f);
}

template <class T>
bool AnimationCurveTpl<T>::HasWeightedKeys() const
{
    if (m_Curve.size() < 2)
        return false;
    for (const Keyframe& key : m_Curve)
        if (key.weightedMode != kWeightedModeNone)
            return true;
    return false;
}

template <class T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float t) const
{
    const int count = GetKeyCount();
    const Keyframe* keys = m_Curve.data();
    const Keyframe* at =
        std::lower_bound(keys, keys + count, t, [](const Keyframe& k, float time) { return k.time < time; });
    const int n = static_cast<int>(at - keys);
    if (n == count)
        return count - 1;
    const int before = std::max(n - 1, 0);
    return std::fabs(keys[n].time - t) < std::fabs(keys[before].time - t) ? n : before;
}

template <class T>
bool AnimationCurveTpl<T>::ExtractRange(AnimationCurveTpl& destination, float start, float end) const
{
    if (!IsValid())
        return false;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float clampedStart = std::clamp(start, first, last);
    const float clampedEnd = std::clamp(end, first, last);
    // Also refuses reversed ranges and NaN bounds.
    if (!(clampedEnd - clampedStart >= 0.001f))
        return false;

    const int count = GetKeyCount();
    int i = FindClosestKeyIndex(start);
    int j = FindClosestKeyIndex(end);
    const float startKeyTime = m_Curve[i].time;
    const float endKeyTime = m_Curve[j].time;
    if (j < count - 1 && end - m_Curve[j].time > 0.001f)
        ++j;
    if (m_Curve[i].time - start > 0.001f && i > 0)
        --i;

    // Built aside: destination may be this curve.
    KeyframeContainer keys(destination.m_Curve.get_memory_label());
    keys.reserve(std::max(j - i + 1, 3));
    keys.assign(m_Curve.begin() + i, m_Curve.begin() + j + 1);
    DropInvalidKeys(keys);

    if (std::fabs(start - startKeyTime) > 0.001f && keys.size() >= 2)
        keys[0] = SplitSegment(keys[0], keys[1], start);
    if (std::fabs(end - endKeyTime) > 0.001f && keys.size() >= 2)
    {
        const size_t lastIndex = keys.size() - 1;
        keys[lastIndex] = SplitSegment(keys[lastIndex - 1], keys[lastIndex], end);
    }
    for (Keyframe& key : keys)
        key.time -= start;

    destination.m_Curve.swap(keys);
    destination.InvalidateCache();
    return destination.IsValid();
}

void QuaternionCurveFixLoopContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    KeyframeTpl<Quaternionf> lastKey = curve.GetKey(count - 1);
    if (Dot(lastKey.value, curve.GetKey(count - 2).value) < 0.0f)
    {
        lastKey.value = -lastKey.value;
        curve.RemoveKeys(count - 1, count);
        curve.AddKey(lastKey);
    }
    curve.SmoothTangent(count - 1, 0.0f);
}

template <class T>
bool ConvertWeightedToSampled(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate)
{
    typedef KeyframeTpl<T> Key;
    const dynamic_array<Key>& keys = source.GetKeys();
    const int count = source.GetKeyCount();
    const bool canSample = sampleRate > 0.0f && std::isfinite(sampleRate);

    dynamic_array<Key> sampled(destination.GetKeys().get_memory_label());
    bool found = false;
    for (int i = 0; i + 1 < count; ++i)
    {
        const Key& lhs = keys[i];
        const Key& rhs = keys[i + 1];
        const bool weighted = CurveSegment::IsWeighted(lhs, rhs);
        if (!found)
        {
            if (!weighted)
                continue;
            found = true;
            sampled.assign(keys.begin(), keys.begin() + i);
            Key left = lhs;
            left.outSlope = CurveValue::Zero<T>();
            left.weightedMode = kWeightedModeNone;
            left.inWeight = CurveValue::Splat<T>(kDefaultWeight);
            left.outWeight = CurveValue::Splat<T>(kDefaultWeight);
            sampled.push_back(left);
        }
        if (!weighted)
        {
            sampled.push_back(rhs);
            continue;
        }

        // The sampled segment is linear: its left key no longer weights its out side.
        Key& left = sampled.back();
        left.weightedMode &= ~kWeightedModeOut;
        left.outWeight = CurveValue::Splat<T>(kDefaultWeight);

        if (canSample)
        {
            const double firstSample = std::floor(static_cast<double>(lhs.time) * sampleRate + 0.5);
            const double lastSample = std::floor(static_cast<double>(rhs.time) * sampleRate + 0.5);
            for (double k = firstSample + 1.0; k < lastSample; k += 1.0)
            {
                const float t = static_cast<float>(k) / sampleRate;
                sampled.push_back(Key(t, source.EvaluateWithoutCache(t)));
                MakeLinearPair(sampled[sampled.size() - 2], sampled.back());
            }
        }
        Key right(rhs.time, rhs.value);
        right.outSlope = rhs.outSlope;
        sampled.push_back(right);
        MakeLinearPair(sampled[sampled.size() - 2], sampled.back());
    }
    if (!found)
        return false;

    const int preInfinity = source.GetPreInfinityInternal();
    const int postInfinity = source.GetPostInfinityInternal();
    const RotationOrder rotationOrder = source.GetRotationOrder();
    destination.SetKeys(sampled.data(), static_cast<int>(sampled.size()));
    destination.SetPreInfinityInternal(preInfinity);
    destination.SetPostInfinityInternal(postInfinity);
    destination.SetRotationOrder(rotationOrder);
    return true;
}

#define INSTANTIATE_CURVE_EDITING(T)                                                                             \
    template void AnimationCurveTpl<T>::ScaleTime(float);                                                        \
    template void AnimationCurveTpl<T>::MakeLinear();                                                            \
    template void AnimationCurveTpl<T>::SmoothTangent(int, float);                                               \
    template void AnimationCurveTpl<T>::AddLoopKey(float);                                                       \
    template bool AnimationCurveTpl<T>::HasWeightedKeys() const;                                                 \
    template int AnimationCurveTpl<T>::FindClosestKeyIndex(float) const;                                         \
    template bool AnimationCurveTpl<T>::ExtractRange(AnimationCurveTpl<T>&, float, float) const;                 \
    template bool ConvertWeightedToSampled<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float);

INSTANTIATE_CURVE_EDITING(float)
INSTANTIATE_CURVE_EDITING(Vector3f)
INSTANTIATE_CURVE_EDITING(Quaternionf)
