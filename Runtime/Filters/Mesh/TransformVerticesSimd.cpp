#include "Runtime/Filters/Mesh/TransformVerticesSimd.h"

#include <cstring>

#include "Runtime/Filters/Mesh/VertexKernelsSimd.h"
#include "Runtime/Math/Matrix4x4.h"

using namespace math;
using namespace vertexkernels;

namespace
{
template <int kChannels, int kCopyBytes>
void Transform(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix, void* dst, int srcStride)
{
    static_assert(kCopyBytes >= 0 && kCopyBytes <= 20 && kCopyBytes % 4 == 0);
    if (srcStride <= 0)
        return;
    constexpr size_t kDstStride = ChannelBytes(kChannels) + kCopyBytes;
    const size_t stride = size_t(srcStride);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint8_t* copy = static_cast<const uint8_t*>(copySrc);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const size_t count = size_t(static_cast<const uint8_t*>(srcEnd) - in) / stride;
    const float4x4 m = LoadMatrix(matrix.GetPtr());

    struct State
    {
        Vertex vertex;
        uint8_t copied[kCopyBytes > 0 ? kCopyBytes : 1];
    };
    RunPipelined(
        count,
        [&](size_t i) {
            State s;
            s.vertex = LoadVertex<kChannels>(in + i * stride);
            if constexpr (kCopyBytes > 0)
                std::memcpy(s.copied, copy + i * stride, kCopyBytes);
            return s;
        },
        [&](size_t i, const State& s, auto last) {
            uint8_t* v = out + i * kDstStride;
            // The copied bytes, when there are any, absorb the overlapping store.
            StoreVertex<kChannels, kCopyBytes != 0 || !decltype(last)::value>(v, TransformVertex<kChannels>(m, s.vertex));
            if constexpr (kCopyBytes > 0)
                std::memcpy(v + ChannelBytes(kChannels), s.copied, kCopyBytes);
        });
}

// Source: position (12 bytes) and texture coordinate (8 bytes).
template <int kChannels>
void TransformSprites(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    constexpr size_t kSrcStride = 20;
    constexpr size_t kDstStride = ChannelBytes(kChannels) + 4 + 8;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    const size_t count = size_t(static_cast<const uint8_t*>(srcEnd) - in) / kSrcStride;
    const float4x4 m = LoadMatrix(matrix.GetPtr());

    // Constant per call.
    Vertex synthesized;
    synthesized.normal = -m.c2;
    synthesized.tangent = Select(Int4(-1, -1, -1, 0), m.c0, Float4(-1.0f));

    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* s = in + i * kSrcStride;
        uint8_t* d = out + i * kDstStride;
        // The 16-byte position load takes the first texture coordinate along: inside the vertex.
        Vertex position;
        position.position = Load(reinterpret_cast<const float*>(s));
        Vertex v = synthesized;
        v.position = TransformVertex<kPositions>(m, position).position;
        // The colour and texture coordinate follow, so the 16-byte stores stay in the vertex.
        StoreVertex<kChannels, true>(d, v);
        std::memcpy(d + ChannelBytes(kChannels), &color, 4);
        std::memcpy(d + ChannelBytes(kChannels) + 4, s + 12, 8);
    }
}
} // namespace

template <int kCopyBytes>
void TransformVertices(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix, void* dst, int srcStride)
{
    Transform<kPositions, kCopyBytes>(src, srcEnd, copySrc, matrix, dst, srcStride);
}
template <int kCopyBytes>
void TransformVerticesNormals(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix, void* dst,
                              int srcStride)
{
    Transform<kPositionsNormals, kCopyBytes>(src, srcEnd, copySrc, matrix, dst, srcStride);
}
template <int kCopyBytes>
void TransformVerticesNormalsTangents(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix,
                                      void* dst, int srcStride)
{
    Transform<kPositionsNormalsTangents, kCopyBytes>(src, srcEnd, copySrc, matrix, dst, srcStride);
}

#define DAVOR_TRANSFORM_VERTICES_TABLE(Name) \
    template void Name<0>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    template void Name<4>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    template void Name<8>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    template void Name<12>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    template void Name<16>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    template void Name<20>(const void*, const void*, const void*, const Matrix4x4f&, void*, int); \
    const TransformVerticesFunction k##Name##Table[6] = {&Name<0>, &Name<4>, &Name<8>, &Name<12>, &Name<16>, &Name<20>};

DAVOR_TRANSFORM_VERTICES_TABLE(TransformVertices)
DAVOR_TRANSFORM_VERTICES_TABLE(TransformVerticesNormals)
DAVOR_TRANSFORM_VERTICES_TABLE(TransformVerticesNormalsTangents)
#undef DAVOR_TRANSFORM_VERTICES_TABLE

void TransformSpriteVertices(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSprites<kPositions>(src, srcEnd, matrix, dst, color);
}
void TransformSpriteVerticesNormals(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    TransformSprites<kPositionsNormals>(src, srcEnd, matrix, dst, color);
}
void TransformSpriteVerticesNormalsTangents(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                            uint32_t color)
{
    TransformSprites<kPositionsNormalsTangents>(src, srcEnd, matrix, dst, color);
}
