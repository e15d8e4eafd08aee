#include "Runtime/Math/Gradient.h"

#include <algorithm>
#include <bit>

namespace
{
// The float nearest 1/65535: colour key times in the optimized table.
constexpr float kColorTimeScale = 1.5259022e-5f;

inline uint16_t TimeToUInt16(float t)
{
    // NaN counts as 0.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

// Neighbour exchange sort that steps back after each swap; equal times keep their order.
template <class Less, class Swap>
void ExchangeSort(int count, Less less, Swap swap)
{
    int i = 1;
    while (i < count)
    {
        if (less(i, i - 1))
        {
            swap(i, i - 1);
            if (i > 1)
                --i;
        }
        else
            ++i;
    }
}

inline int UsedKeys(uint8_t count)
{
    return std::min<int>(count, Gradient::kMaxNumKeys);
}

// Index of the key whose segment holds x: the smallest j >= first with times[j] >= x, or the
// last key when there is none (times written out of order).
inline int FindKeyAtOrAfter(const uint16_t* times, int count, int first, float x)
{
    for (int j = first; j < count; ++j)
        if (static_cast<float>(times[j]) >= x)
            return j;
    return count - 1;
}

// Clamped into [lo, hi]; NaN becomes lo.
inline float ClampTime(float x, float lo, float hi)
{
    if (!(x >= lo))
        x = lo;
    return x > hi ? hi : x;
}

// Blends or steps one channel group between keys: channels [firstChannel, lastChannel) of the
// slots, over the given key times.
void EvaluateKeys(const ColorRGBAf* keys, const uint16_t* times, int count, int mode, float x, int firstChannel,
                  int lastChannel, ColorRGBAf& out)
{
    x = ClampTime(x, static_cast<float>(times[0]), static_cast<float>(times[count - 1]));
    if (mode == kGradientModeFixed)
    {
        const int k = x <= static_cast<float>(times[0]) ? 0 : FindKeyAtOrAfter(times, count, 0, x);
        for (int c = firstChannel; c < lastChannel; ++c)
            out[c] = keys[k][c];
        return;
    }
    const int j = FindKeyAtOrAfter(times, count, 1, x);
    const float from = static_cast<float>(times[j - 1]);
    const float span = std::max(static_cast<float>(times[j]) - from, 1e-6f);
    const float f = std::min((x - from) / span, 1.0f);
    for (int c = firstChannel; c < lastChannel; ++c)
        out[c] = keys[j - 1][c] + f * (keys[j][c] - keys[j - 1][c]);
}

inline bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
} // namespace

Gradient::Gradient()
    : m_ColorTimes{0, 65535}
    , m_AlphaTimes{0, 65535}
    , m_Mode(kGradientModeBlend)
    , m_NumColorKeys(2)
    , m_NumAlphaKeys(2)
{
    m_Keys[0] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    const int n = keys != nullptr ? std::clamp(count, 0, kMaxNumKeys) : 0;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = TimeToUInt16(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    if (n >= 2)
    {
        // The colour moves with its time; the slot's alpha belongs to the alpha key.
        ExchangeSort(
            n, [this](int a, int b) { return m_ColorTimes[a] < m_ColorTimes[b]; },
            [this](int a, int b) {
                std::swap(m_ColorTimes[a], m_ColorTimes[b]);
                std::swap(m_Keys[a].r, m_Keys[b].r);
                std::swap(m_Keys[a].g, m_Keys[b].g);
                std::swap(m_Keys[a].b, m_Keys[b].b);
            });
    }
    else
        ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    const int n = keys != nullptr ? std::clamp(count, 0, kMaxNumKeys) : 0;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = TimeToUInt16(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    if (n >= 2)
    {
        ExchangeSort(
            n, [this](int a, int b) { return m_AlphaTimes[a] < m_AlphaTimes[b]; },
            [this](int a, int b) {
                std::swap(m_AlphaTimes[a], m_AlphaTimes[b]);
                std::swap(m_Keys[a].a, m_Keys[b].a);
            });
    }
    else
        ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    // Stored data may claim more keys than there are slots.
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

GradientColorKey Gradient::GetColorKey(int index) const
{
    return GradientColorKey{m_Keys[index], static_cast<float>(m_ColorTimes[index]) / 65535.0f};
}

GradientAlphaKey Gradient::GetAlphaKey(int index) const
{
    return GradientAlphaKey{m_Keys[index].a, static_cast<float>(m_AlphaTimes[index]) / 65535.0f};
}

ColorRGBAf Gradient::Evaluate(float t) const
{
    ColorRGBAf result(1.0f, 1.0f, 1.0f, 1.0f);
    const float x = t * 65535.0f;
    const int colorCount = UsedKeys(m_NumColorKeys);
    if (colorCount >= 2)
        EvaluateKeys(m_Keys, m_ColorTimes, colorCount, m_Mode, x, 0, 3, result);
    const int alphaCount = UsedKeys(m_NumAlphaKeys);
    if (alphaCount >= 2)
        EvaluateKeys(m_Keys, m_AlphaTimes, alphaCount, m_Mode, x, 3, 4, result);
    return result;
}

void Gradient::Evaluate4(const float t[4], ColorRGBAf out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Evaluate(t[lane]);
}

void Gradient::Evaluate4(const float t[4], ColorRGBA32 out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = ColorRGBA32(Evaluate(t[lane]));
}

bool Gradient::operator==(const Gradient& other) const
{
    if (m_Mode != other.m_Mode || m_NumColorKeys != other.m_NumColorKeys || m_NumAlphaKeys != other.m_NumAlphaKeys)
        return false;
    const int colorCount = UsedKeys(m_NumColorKeys);
    const int alphaCount = UsedKeys(m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
    {
        if (m_ColorTimes[i] != other.m_ColorTimes[i])
            return false;
        for (int c = 0; c < 3; ++c)
            if (!SameBits(m_Keys[i][c], other.m_Keys[i][c]))
                return false;
    }
    for (int i = 0; i < alphaCount; ++i)
        if (m_AlphaTimes[i] != other.m_AlphaTimes[i] || !SameBits(m_Keys[i].a, other.m_Keys[i].a))
            return false;
    return true;
}

void OptimizedGradient::Build(const Gradient& gradient)
{
    int n = 0;
    const int colorCount = UsedKeys(gradient.m_NumColorKeys);
    const int alphaCount = UsedKeys(gradient.m_NumAlphaKeys);
    for (int i = 0; i < colorCount; ++i)
        times[n++] = static_cast<float>(gradient.m_ColorTimes[i]) * kColorTimeScale;
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = static_cast<float>(gradient.m_AlphaTimes[i] / 65535.0);

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n;)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }

    // A fixed key's colour applies from just before its time.
    if (gradient.m_Mode == kGradientModeFixed)
        for (int i = 0; i < n; ++i)
            times[i] -= kColorTimeScale;

    if (n < 2)
        times[n++] = 1.0f;
    else
    {
        ExchangeSort(
            n, [this](int a, int b) { return times[a] < times[b]; }, [this](int a, int b) { std::swap(times[a], times[b]); });
        if (n < kMaxEntries)
            times[n++] = 1.0f;
        else
            times[kMaxEntries - 1] = 1.0f;
    }
    count = n;

    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;
    for (int i = 0; i < padded; i += 4)
        gradient.Evaluate4(times + i, colors + i);

    invDeltas[0] = 0.0f;
    for (int i = 1; i < padded; ++i)
        invDeltas[i] = 1.0f / std::max(times[i] - times[i - 1], 1e-6f);
}
