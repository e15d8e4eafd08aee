// Hand-vectorised skinning of positions, normals and tangents by 1, 2 or 4 bones per vertex,
// for the CPU skinning job. Input and output share one layout and stride; nothing is
// renormalised and nothing is read or written past the last vertex.
#pragma once

#include <cstdint>

class Matrix4x4f;

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};

// bones: the skin matrices; in .. inEnd: the input vertices (12, 24 or 40 bytes each: position,
// then normal, then tangent); influences: per vertex an int32 bone index (1 bone), a
// BoneWeights2 or a BoneWeights4; out: the output vertices. The weights are used as stored.
using SkinVerticesFunction = void (*)(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences,
                                      void* out);

void SkinVertices1Bone(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices1BoneNormals(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices1BoneNormalsTangents(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences,
                                      void* out);
void SkinVertices2Bones(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices2BonesNormals(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices2BonesNormalsTangents(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences,
                                       void* out);
void SkinVertices4Bones(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices4BonesNormals(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences, void* out);
void SkinVertices4BonesNormalsTangents(const Matrix4x4f* bones, const void* in, const void* inEnd, const void* influences,
                                       void* out);

// The routine for a combination, or null when it is not handled here (bones per vertex other
// than 1, 2 or 4, or tangents without normals) and the caller's general skinning must run.
SkinVerticesFunction SelectSkinVerticesFunction(int bonesPerVertex, bool hasNormals, bool hasTangents);
