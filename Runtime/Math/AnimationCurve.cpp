#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/AnimationCurveSegment.h"
#include "Runtime/Math/AnimationCurveValue.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// t repeated into [first, first + length).
inline float RepeatIntoRange(float t, float first, float length)
{
    const float s = t - first;
    return first + (s - length * std::floor(s / length));
}

// Clamps into [lo, hi]; NaN becomes lo.
inline float ClampNaNToLow(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

template <class T>
inline void SetConstantCache(typename AnimationCurveTpl<T>::Cache& cache, int index, float time, float timeEnd, const T& value)
{
    cache.index = index;
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = CurveValue::Zero<T>();
    cache.coeff[1] = CurveValue::Zero<T>();
    cache.coeff[2] = CurveValue::Zero<T>();
    cache.coeff[3] = value;
}

template <class T>
inline T EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float t)
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const float d = t - cache.time;
    const float* cubic = CurveValue::Ptr(cache.coeff[0]);
    const float* quadratic = CurveValue::Ptr(cache.coeff[1]);
    const float* linear = CurveValue::Ptr(cache.coeff[2]);
    const float* constant = CurveValue::Ptr(cache.coeff[3]);
    T result;
    float* r = CurveValue::Ptr(result);
    for (int i = 0; i < n; ++i)
        r[i] = constant[i] + d * (linear[i] + d * (d * cubic[i] + quadratic[i]));
    return result;
}

// Cube root as exp(ln|v| / 3) with the sign of v: the logarithm in float, the exponential
// in double.
inline float SignedCubeRoot(float v)
{
    const float magnitude = static_cast<float>(std::exp(static_cast<double>(std::log(std::fabs(v)) / 3.0f)));
    return v < 0.0f ? -magnitude : magnitude;
}

inline bool InUnitRange(float s)
{
    return s >= 0.0f && s <= 1.0f;
}
} // namespace

float SolveBezierParameter(float u, float w1, float x2)
{
    const float fallback = u < 0.5f ? 0.0f : 1.0f;
    const float c = 3.0f * w1;
    const float a = c - 3.0f * x2 + 1.0f;
    const float b = 3.0f * x2 - 6.0f * w1;

    if (std::fabs(a) > 0.001f)
    {
        const float p = -b / (3.0f * a);
        const float q = p * p * p + (b * c + 3.0f * a * u) / (6.0f * a * a);
        const float r = c / (3.0f * a) - p * p;
        const float d = q * q + r * r * r;
        if (d >= 0.0f)
        {
            const float sq = std::sqrt(d);
            const float s = p + SignedCubeRoot(q + sq) + SignedCubeRoot(q - sq);
            return InUnitRange(s) ? s : fallback;
        }
        const float phi = std::atan2(std::sqrt(-d), q);
        const float m = 2.0f * SignedCubeRoot(std::sqrt(q * q - d));
        const float s0 = p + m * std::cos(phi / 3.0f);
        if (InUnitRange(s0))
            return s0;
        const float s1 = p + m * std::cos(phi / 3.0f + 2.0943952f);
        if (InUnitRange(s1))
            return s1;
        const float s2 = p + m * std::cos(phi / 3.0f - 2.0943952f);
        return InUnitRange(s2) ? s2 : fallback;
    }

    if (std::fabs(b) > 0.001f)
    {
        const float e = std::sqrt(c * c + 4.0f * b * u);
        const float s0 = (-c - e) / (2.0f * b);
        if (InUnitRange(s0))
            return s0;
        const float s1 = (e - c) / (2.0f * b);
        return InUnitRange(s1) ? s1 : fallback;
    }

    if (std::fabs(c) > 0.001f)
        return u / c;
    return 0.0f;
}

int ScriptToInternalWrapMode(int scriptMode)
{
    switch (scriptMode)
    {
        case 0: return kInternalWrapModeDefault;
        case 1: return kInternalWrapModeClamp;
        case 2: return kInternalWrapModeRepeat;
        case 3: return kInternalWrapModeClamp;
        case 4: return kInternalWrapModePingPong;
        default: return kInternalWrapModeClamp;
    }
}

int InternalToScriptWrapMode(int internalMode)
{
    switch (internalMode)
    {
        case kInternalWrapModePingPong: return 4;
        case kInternalWrapModeRepeat: return 2;
        case kInternalWrapModeClamp: return 8;
        case kInternalWrapModeDefault: return 0;
        default: return 8;
    }
}

template <class T>
KeyframeTpl<T>::KeyframeTpl()
    : time(0.0f)
    , value(CurveValue::Zero<T>())
    , inSlope(CurveValue::Zero<T>())
    , outSlope(CurveValue::Zero<T>())
    , weightedMode(kWeightedModeNone)
    , inWeight(CurveValue::Splat<T>(kDefaultWeight))
    , outWeight(CurveValue::Splat<T>(kDefaultWeight))
{
}

template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime)
    , value(inValue)
    , inSlope(CurveValue::Zero<T>())
    , outSlope(CurveValue::Zero<T>())
    , weightedMode(kWeightedModeNone)
    , inWeight(CurveValue::Splat<T>(kDefaultWeight))
    , outWeight(CurveValue::Splat<T>(kDefaultWeight))
{
}

template <class T>
bool KeyframeTpl<T>::operator==(const KeyframeTpl& other) const
{
    return time == other.time && value == other.value && inSlope == other.inSlope && outSlope == other.outSlope &&
           weightedMode == other.weightedMode && inWeight == other.inWeight && outWeight == other.outWeight;
}

template <class T>
void AnimationCurveTpl<T>::Cache::Reset()
{
    index = 0;
    time = kInfinity;
    // With time at +infinity no t satisfies time <= t < timeEnd.
    timeEnd = 0.0f;
    for (T& c : coeff)
        c = CurveValue::Zero<T>();
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label)
    , m_PreInfinity(kInternalWrapModeClamp)
    , m_PostInfinity(kInternalWrapModeClamp)
    , m_RotationOrder(kDefaultRotationOrder)
{
}

template <class T>
void AnimationCurveTpl<T>::InvalidateCache() const
{
    m_Cache.Reset();
    m_ClampCache.Reset();
}

template <class T>
void AnimationCurveTpl<T>::GetRange(float& first, float& last) const
{
    if (m_Curve.empty())
    {
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve.front().time;
    last = m_Curve.back().time;
}

template <class T>
bool AnimationCurveTpl<T>::IsValid() const
{
    if (m_Curve.empty())
        return false;
    return std::isfinite(m_Curve.front().time) && std::isfinite(m_Curve.back().time);
}

template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    int mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    const float length = last - first;
    if (mode == kInternalWrapModeClamp)
        return t < first ? first : last;
    if (mode == kInternalWrapModePingPong)
    {
        const float s = t - first;
        const float b = s - 2.0f * length * std::floor(s / (2.0f * length)) - length;
        return first + (length - std::fabs(b));
    }
    return RepeatIntoRange(t, first, length);
}

template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int count = GetKeyCount();
    const Keyframe* keys = m_Curve.data();
    const int i = cache.index;
    // A hint from another curve (a caller's cache) may lie outside this one.
    if (i >= 0 && i < count)
    {
        if (t > keys[i].time)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (i + k + 1 < count && t < keys[i + k + 1].time)
                {
                    lhs = i + k;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
            }
        }
        else if (t <= keys[i].time)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (i - k >= 0 && t >= keys[i - k].time)
                {
                    lhs = i - k;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
            }
        }
    }

    const Keyframe* upper =
        std::upper_bound(keys, keys + count, t, [](float time, const Keyframe& key) { return time < key.time; });
    // Times that round just below the first key still sample the first segment.
    lhs = std::max(static_cast<int>(upper - keys) - 1, 0);
    rhs = std::min(lhs + 1, count - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const
{
    constexpr int n = CurveValueTraits<T>::kComponents;
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    cache.index = lhs;
    cache.time = l.time + offset;
    cache.timeEnd = r.time + offset;

    const float dx = std::max(r.time - l.time, 0.0001f);
    const float invDx2 = 1.0f / (dx * dx);
    bool step[4];
    CurveValue::StepMask(l.outSlope, r.inSlope, step);

    const float* lv = CurveValue::Ptr(l.value);
    const float* rv = CurveValue::Ptr(r.value);
    const float* m1s = CurveValue::Ptr(l.outSlope);
    const float* m2s = CurveValue::Ptr(r.inSlope);
    float* cubic = CurveValue::Ptr(cache.coeff[0]);
    float* quadratic = CurveValue::Ptr(cache.coeff[1]);
    float* linear = CurveValue::Ptr(cache.coeff[2]);
    float* constant = CurveValue::Ptr(cache.coeff[3]);
    for (int c = 0; c < n; ++c)
    {
        constant[c] = lv[c];
        if (step[c])
        {
            cubic[c] = 0.0f;
            quadratic[c] = 0.0f;
            linear[c] = 0.0f;
            continue;
        }
        const float dy = rv[c] - lv[c];
        const float m1 = m1s[c];
        const float m2 = m2s[c];
        cubic[c] = invDx2 * (m1 * dx + m2 * dx - 2.0f * dy) / dx;
        quadratic[c] = invDx2 * (3.0f * dy - 2.0f * m1 * dx - m2 * dx);
        linear[c] = m1;
    }
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* cache) const
{
    Cache& c = cache != nullptr ? *cache : m_Cache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return CurveValue::Zero<T>();
    if (c.time <= t && t < c.timeEnd)
        return EvaluateCache<T>(c, t);

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (!std::isfinite(first) || !std::isfinite(last))
        return CurveValue::Zero<T>();

    float ts = t;
    float offset = 0.0f;
    if (t >= last)
    {
        if (m_PostInfinity == kInternalWrapModeRepeat)
        {
            ts = ClampNaNToLow(RepeatIntoRange(t, first, last - first), first, last);
            offset = t - ts;
        }
        else if (m_PostInfinity == kInternalWrapModeClamp)
        {
            SetConstantCache<T>(c, count - 1, last, kInfinity, m_Curve.back().value);
            return EvaluateCache<T>(c, t);
        }
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < first)
    {
        if (m_PreInfinity == kInternalWrapModeRepeat)
        {
            ts = ClampNaNToLow(RepeatIntoRange(t, first, last - first), first, last);
            offset = t - ts;
        }
        else if (m_PreInfinity == kInternalWrapModeClamp)
        {
            SetConstantCache<T>(c, 0, t - 1000.0f, first, m_Curve.front().value);
            return EvaluateCache<T>(c, t);
        }
        else
            return EvaluateWithoutCache(t);
    }

    int lhs, rhs;
    FindIndexForSampling(c, ts, lhs, rhs);
    if (CurveSegment::IsWeighted(m_Curve[lhs], m_Curve[rhs]))
        return EvaluateWithoutCache(t);
    CalculateCacheData(c, lhs, rhs, offset);
    return EvaluateCache<T>(c, t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* cache) const
{
    Cache& c = cache != nullptr ? *cache : m_ClampCache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return CurveValue::Zero<T>();
    if (c.time <= t && t < c.timeEnd)
        return EvaluateCache<T>(c, t);

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (t > last)
    {
        SetConstantCache<T>(c, count - 1, last, kInfinity, m_Curve.back().value);
        return EvaluateCache<T>(c, t);
    }
    if (t < first)
    {
        SetConstantCache<T>(c, 0, t - 1000.0f, first, m_Curve.front().value);
        return EvaluateCache<T>(c, t);
    }

    int lhs, rhs;
    FindIndexForSampling(c, t, lhs, rhs);
    if (CurveSegment::IsWeighted(m_Curve[lhs], m_Curve[rhs]))
        return EvaluateWithoutCache(t);
    CalculateCacheData(c, lhs, rhs, 0.0f);
    return EvaluateCache<T>(c, t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return CurveValue::Zero<T>();
    t = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, t, lhs, rhs);
    return CurveSegment::Evaluate(m_Curve[lhs], m_Curve[rhs], t);
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& inKey)
{
    // The key may be one of ours, which the insertion can move.
    const Keyframe key = inKey;
    InvalidateCache();
    const Keyframe* keys = m_Curve.data();
    const Keyframe* at = std::lower_bound(keys, keys + m_Curve.size(), key.time,
                                          [](const Keyframe& k, float time) { return k.time < time; });
    if (at != keys + m_Curve.size() && at->time == key.time)
        return -1;
    const int index = static_cast<int>(at - keys);
    m_Curve.insert(m_Curve.begin() + index, key);
    return index;
}

template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key)
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    const Keyframe original = m_Curve[index];
    m_Curve.erase(m_Curve.begin() + index);

    Keyframe moved = key;
    const int count = GetKeyCount();
    if (count >= 2 && key.time > m_Curve.front().time && key.time < m_Curve.back().time)
    {
        // Segment holding the new time.
        const Keyframe* keys = m_Curve.data();
        const Keyframe* upper = std::upper_bound(keys, keys + count, key.time,
                                                 [](float time, const Keyframe& k) { return time < k.time; });
        const int c = std::clamp(static_cast<int>(upper - keys) - 1, 0, count - 2);
        auto near = [&](int i) { return std::fabs(key.time - keys[i].time) <= 1e-5f; };
        // A time that would land on top of a neighbour keeps the key where it was.
        if ((c >= 1 && near(c - 1)) || near(c) || (c + 1 < count && near(c + 1)) || near(count - 1))
            moved.time = original.time;
    }

    const int newIndex = AddKey(moved);
    if (newIndex < 0)
    {
        // The time is taken: put the original key back rather than lose it.
        m_Curve.insert(m_Curve.begin() + index, original);
        InvalidateCache();
    }
    return newIndex;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetKeyCount());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::InvalidateNaNKeys()
{
    auto invalid = [](const Keyframe& k) { return !std::isfinite(k.time) || !CurveValue::AllFinite(k.value); };
    Keyframe* end = std::remove_if(m_Curve.begin(), m_Curve.end(), invalid);
    m_Curve.erase(end, m_Curve.end());
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetKeys(const Keyframe* keys, int count)
{
    if (keys == nullptr || count < 0)
        count = 0;
    m_Curve.assign(keys, keys + count);
    InvalidateNaNKeys();
    std::sort(m_Curve.begin(), m_Curve.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptMode)
{
    SetPreInfinityInternal(ScriptToInternalWrapMode(scriptMode));
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptMode)
{
    SetPostInfinityInternal(ScriptToInternalWrapMode(scriptMode));
}

template <class T>
int AnimationCurveTpl<T>::GetPreInfinity() const
{
    return InternalToScriptWrapMode(m_PreInfinity);
}

template <class T>
int AnimationCurveTpl<T>::GetPostInfinity() const
{
    return InternalToScriptWrapMode(m_PostInfinity);
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinityInternal(int mode)
{
    m_PreInfinity = mode;
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinityInternal(int mode)
{
    m_PostInfinity = mode;
    InvalidateCache();
}

template <class T>
bool AnimationCurveTpl<T>::operator==(const AnimationCurveTpl& other) const
{
    return m_PreInfinity == other.m_PreInfinity && m_PostInfinity == other.m_PostInfinity &&
           m_RotationOrder == other.m_RotationOrder && m_Curve == other.m_Curve;
}

template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
