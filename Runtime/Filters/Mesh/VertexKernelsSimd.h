// Building blocks shared by the hand-vectorised skinning and vertex-transform loops: loads and
// stores of the position/normal/tangent prefix of a vertex, its transform by one matrix, and
// the software-pipelined loop that loads vertex i + 1 before storing vertex i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Math/Simd/Matrix4x4Simd.h"

namespace vertexkernels
{
enum Channels
{
    kPositions = 1,
    kPositionsNormals = 2,
    kPositionsNormalsTangents = 3,
};

constexpr size_t ChannelBytes(int channels)
{
    return channels == kPositions ? 12 : channels == kPositionsNormals ? 24 : 40;
}

struct Vertex
{
    math::float4 position, normal, tangent;
};

// Reads only the channel bytes: a 16-byte load where another channel of the same vertex
// follows, an exact twelve-byte load where the vertex may end.
template <int kChannels>
inline Vertex LoadVertex(const uint8_t* p)
{
    Vertex v;
    const float* f = reinterpret_cast<const float*>(p);
    v.position = kChannels > kPositions ? math::Load(f) : math::Load3(f);
    if constexpr (kChannels >= kPositionsNormals)
        v.normal = kChannels > kPositionsNormals ? math::Load(f + 3) : math::Load3(f + 3);
    if constexpr (kChannels >= kPositionsNormalsTangents)
        v.tangent = math::Load(f + 6);
    return v;
}

// position' = M·(p, 1); normal' and tangent' by the upper 3×3, no renormalisation; tangent w kept.
template <int kChannels>
inline Vertex TransformVertex(const math::float4x4& m, const Vertex& v)
{
    using namespace math;
    Vertex r;
    r.position = Madd(m.c0, Broadcast<0>(v.position), Madd(m.c1, Broadcast<1>(v.position), Madd(m.c2, Broadcast<2>(v.position), m.c3)));
    if constexpr (kChannels >= kPositionsNormals)
        r.normal = Madd(m.c0, Broadcast<0>(v.normal), Madd(m.c1, Broadcast<1>(v.normal), m.c2 * Broadcast<2>(v.normal)));
    if constexpr (kChannels >= kPositionsNormalsTangents)
    {
        const float4 t = Madd(m.c0, Broadcast<0>(v.tangent), Madd(m.c1, Broadcast<1>(v.tangent), m.c2 * Broadcast<2>(v.tangent)));
        r.tangent = Select(Int4(-1, -1, -1, 0), t, v.tangent);
    }
    return r;
}

// kMayOverlap: whole 16-byte stores that run into the following bytes, which the caller
// writes afterwards (the next channel, the copied bytes or the next vertex). Otherwise exact.
template <int kChannels, bool kMayOverlap>
inline void StoreVertex(uint8_t* p, const Vertex& v)
{
    float* f = reinterpret_cast<float*>(p);
    if constexpr (kMayOverlap || kChannels > kPositions)
        math::Store(f, v.position);
    else
        math::Store3(f, v.position);
    if constexpr (kChannels >= kPositionsNormals)
    {
        if constexpr (kMayOverlap || kChannels > kPositionsNormals)
            math::Store(f + 3, v.normal);
        else
            math::Store3(f + 3, v.normal);
    }
    if constexpr (kChannels >= kPositionsNormalsTangents)
        math::Store(f + 6, v.tangent);
}

// load(i) → state; emit(i, state, std::bool_constant<last>). Vertex i + 1 is loaded before
// vertex i is written, so the loop also works in place.
template <typename Load, typename Emit>
inline void RunPipelined(size_t count, Load load, Emit emit)
{
    if (count == 0)
        return;
    auto current = load(size_t(0));
    for (size_t i = 0; i + 1 < count; ++i)
    {
        auto next = load(i + 1);
        emit(i, current, std::false_type());
        current = next;
    }
    emit(count - 1, current, std::true_type());
}
} // namespace vertexkernels
