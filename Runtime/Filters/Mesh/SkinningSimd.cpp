#include "Runtime/Filters/Mesh/SkinningSimd.h"

#include <cstring>

#include "Runtime/Filters/Mesh/VertexKernelsSimd.h"
#include "Runtime/Math/Matrix4x4.h"

using namespace math;
using namespace vertexkernels;

namespace
{
// The blended matrix w0·B[i0] + w1·B[i1] + …; with one bone the matrix itself. It stays in
// registers.
template <int kBones>
inline float4x4 BlendBones(const Matrix4x4f* bones, const uint8_t* influence)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, sizeof(index));
        return LoadMatrix(bones[index].GetPtr());
    }
    else
    {
        float weights[kBones];
        int32_t indices[kBones];
        std::memcpy(weights, influence, sizeof(weights));
        std::memcpy(indices, influence + sizeof(weights), sizeof(indices));
        const float* m0 = bones[indices[0]].GetPtr();
        const float4 w0 = Float4(weights[0]);
        float4x4 r = {w0 * Load(m0), w0 * Load(m0 + 4), w0 * Load(m0 + 8), w0 * Load(m0 + 12)};
        for (int b = 1; b < kBones; ++b)
        {
            const float* m = bones[indices[b]].GetPtr();
            const float4 w = Float4(weights[b]);
            r.c0 = Madd(w, Load(m), r.c0);
            r.c1 = Madd(w, Load(m + 4), r.c1);
            r.c2 = Madd(w, Load(m + 8), r.c2);
            r.c3 = Madd(w, Load(m + 12), r.c3);
        }
        return r;
    }
}

template <int kBones, int kChannels>
void Skin(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out)
{
    constexpr size_t kStride = ChannelBytes(kChannels);
    constexpr size_t kInfluenceSize = kBones == 1 ? 4 : kBones * 8;
    const uint8_t* src = static_cast<const uint8_t*>(in);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* dst = static_cast<uint8_t*>(out);
    const size_t count = size_t(static_cast<const uint8_t*>(inEnd) - src) / kStride;

    struct State
    {
        float4x4 matrix;
        Vertex vertex;
    };
    RunPipelined(
        count,
        [&](size_t i) { return State{BlendBones<kBones>(bones, influence + i * kInfluenceSize), LoadVertex<kChannels>(src + i * kStride)}; },
        [&](size_t i, const State& s, auto last) {
            StoreVertex<kChannels, !decltype(last)::value>(dst + i * kStride, TransformVertex<kChannels>(s.matrix, s.vertex));
        });
}
} // namespace

void SkinVertices1Bone(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<1, kPositions>(b, in, end, w, out); }
void SkinVertices1BoneNormals(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<1, kPositionsNormals>(b, in, end, w, out); }
void SkinVertices1BoneNormalsTangents(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<1, kPositionsNormalsTangents>(b, in, end, w, out); }
void SkinVertices2Bones(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<2, kPositions>(b, in, end, w, out); }
void SkinVertices2BonesNormals(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<2, kPositionsNormals>(b, in, end, w, out); }
void SkinVertices2BonesNormalsTangents(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<2, kPositionsNormalsTangents>(b, in, end, w, out); }
void SkinVertices4Bones(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<4, kPositions>(b, in, end, w, out); }
void SkinVertices4BonesNormals(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<4, kPositionsNormals>(b, in, end, w, out); }
void SkinVertices4BonesNormalsTangents(const Matrix4x4f* b, const void* in, const void* end, const void* w, void* out) { Skin<4, kPositionsNormalsTangents>(b, in, end, w, out); }

SkinVerticesFunction SelectSkinVerticesFunction(int bonesPerVertex, bool hasNormals, bool hasTangents)
{
    static constexpr SkinVerticesFunction kTable[3][3] = {
        {&SkinVertices1Bone, &SkinVertices1BoneNormals, &SkinVertices1BoneNormalsTangents},
        {&SkinVertices2Bones, &SkinVertices2BonesNormals, &SkinVertices2BonesNormalsTangents},
        {&SkinVertices4Bones, &SkinVertices4BonesNormals, &SkinVertices4BonesNormalsTangents},
    };
    if (hasTangents && !hasNormals)
        return nullptr;
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (row < 0)
        return nullptr;
    return kTable[row][hasTangents ? 2 : hasNormals ? 1 : 0];
}
