// Keyframed curves of a float, a Vector3f or a Quaternionf over time: cubic Hermite segments
// between keys, cubic Bezier segments where a tangent is weighted, pre- and post-infinity wrap
// modes and a one-segment evaluation cache. Editing operations live in AnimationCurveEditing.cpp.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Wrap modes as stored in curves (m_PreInfinity / m_PostInfinity). Values outside 0..3 wrap
// like repeat.
enum InternalWrapMode : int32_t
{
    kInternalWrapModePingPong = 0,
    kInternalWrapModeRepeat = 1,
    kInternalWrapModeClamp = 2,
    // Wraps like repeat but never fills the evaluation cache.
    kInternalWrapModeDefault = 3,
};

// Bits of Keyframe::weightedMode.
enum WeightedMode : int32_t
{
    kWeightedModeNone = 0,
    kWeightedModeIn = 1,
    kWeightedModeOut = 2,
    kWeightedModeBoth = 3,
};

// The weight a tangent counts with while its weighted bit is clear.
inline constexpr float kDefaultWeight = 1.0f / 3.0f;

template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;
    int32_t weightedMode;
    T inWeight;
    T outWeight;

    // Time 0, value 0, flat, unweighted.
    KeyframeTpl();
    // Flat and unweighted at (time, value).
    KeyframeTpl(float inTime, const T& inValue);

    bool operator==(const KeyframeTpl& other) const;
    bool operator!=(const KeyframeTpl& other) const { return !(*this == other); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // One cached cubic: valid for time <= t < timeEnd, coefficients in powers of (t - time).
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4]; // cubic, quadratic, linear, constant

        Cache() { Reset(); }
        void Reset();
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    // Evaluation writes the cache: a curve evaluated from several threads needs a cache per
    // thread, passed by the caller.
    T Evaluate(float t, Cache* cache = nullptr) const;
    // Holds the end values outside the key range whatever the wrap modes.
    T EvaluateClamp(float t, Cache* cache = nullptr) const;
    T EvaluateWithoutCache(float t) const;

    // Maps t into the key range by the wrap modes.
    float WrapTime(float t) const;
    // (first key time, last key time); (+infinity, -infinity) without keys.
    void GetRange(float& first, float& last) const;
    // Has keys and a finite range.
    bool IsValid() const;

    // Index of the new key, or -1 when a key with exactly that time exists.
    int AddKey(const Keyframe& key);
    // Replaces key index by key at its new time; the new index, or -1 when the time is taken
    // (the curve is then unchanged).
    int MoveKey(int index, const Keyframe& key);
    // Erases keys [first, last).
    void RemoveKeys(int first, int last);
    // Replaces the keys, dropping invalid ones, and sorts them by time.
    void SetKeys(const Keyframe* keys, int count);
    // Removes keys with a non-finite time or value, keeping the order of the rest.
    void InvalidateNaNKeys();

    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    // The curve's own storage; changes go through the operations above.
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    // Wrap modes in the script's numbering (see ScriptToInternalWrapMode).
    void SetPreInfinity(int scriptMode);
    void SetPostInfinity(int scriptMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;
    void SetPreInfinityInternal(int mode);
    void SetPostInfinityInternal(int mode);
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    // Stored with the curve, not used by evaluation.
    void SetRotationOrder(RotationOrder order) { m_RotationOrder = order; }
    RotationOrder GetRotationOrder() const { return static_cast<RotationOrder>(m_RotationOrder); }

    void InvalidateCache() const;

    // Segment (lhs, rhs) holding t, using cache.index as a search hint.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float offset) const;

    // Editing.
    // Key times x factor, slopes / factor.
    void ScaleTime(float factor);
    // Each segment becomes a straight line.
    void MakeLinear();
    // Both tangents of key index from its neighbours, the curve treated as a loop.
    void SmoothTangent(int index, float bias);
    // Closes a loop with a copy of the first key at time, smoothing both ends.
    void AddLoopKey(float time);
    bool HasWeightedKeys() const;
    int FindClosestKeyIndex(float t) const;
    // Copies [start, end] of this curve into destination, shifted to begin at 0, with exact
    // keys at the cut points. False (destination untouched) for an invalid curve or a range
    // shorter than 0.001.
    bool ExtractRange(AnimationCurveTpl& destination, float start, float end) const;

    bool operator==(const AnimationCurveTpl& other) const;
    bool operator!=(const AnimationCurveTpl& other) const { return !(*this == other); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(m_RotationOrder, "m_RotationOrder");
        InvalidateCache();
    }

private:
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Script wrap modes (0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp forever) to the stored
// ones and back.
int ScriptToInternalWrapMode(int scriptMode);
int InternalToScriptWrapMode(int internalMode);

// Bezier parameter s in 0..1 whose normalised time is u, for the time control points
// 0, w1, x2, 1 of a weighted segment.
float SolveBezierParameter(float u, float w1, float x2);

// Makes the last key continue the previous one along the short arc, then smooths it.
void QuaternionCurveFixLoopContinuity(AnimationCurveQuat& curve);

// Replaces weighted segments of source by linear keys sampled at multiples of 1/sampleRate.
// False, destination untouched, when source has no weighted segment.
template <class T>
bool ConvertWeightedToSampled(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate);
