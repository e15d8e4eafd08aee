// Hand-vectorised vertex-stream transforms for CPU batching: a stream of any stride transformed
// by one matrix into a packed stream with some trailing bytes copied unchanged, and 20-byte
// sprite vertices expanded with a constant colour, normal and tangent.
#pragma once

#include <cstdint>

class Matrix4x4f;

// src .. srcEnd: source vertices srcStride bytes apart, starting with the position (group A),
// then the normal at byte 12 (group B), then the tangent at byte 24 (group C); copySrc: the
// bytes to copy, advancing by srcStride too. dst: packed, 12, 24 or 40 bytes plus the copied
// bytes per vertex. Positions get M·(p, 1), normals and tangents the upper 3×3 of M (no
// renormalisation, tangent w kept).
using TransformVerticesFunction = void (*)(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix,
                                           void* dst, int srcStride);

// kCopyBytes is one of 0, 4, 8, 12, 16, 20.
template <int kCopyBytes>
void TransformVertices(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix, void* dst, int srcStride);
template <int kCopyBytes>
void TransformVerticesNormals(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix, void* dst,
                              int srcStride);
template <int kCopyBytes>
void TransformVerticesNormalsTangents(const void* src, const void* srcEnd, const void* copySrc, const Matrix4x4f& matrix,
                                      void* dst, int srcStride);

// Indexed by copied bytes / 4.
extern const TransformVerticesFunction kTransformVerticesTable[6];
extern const TransformVerticesFunction kTransformVerticesNormalsTable[6];
extern const TransformVerticesFunction kTransformVerticesNormalsTangentsTable[6];

// Sprite vertices (position, texture coordinate; 20 bytes) to position, [normal = −column 2
// of M], [tangent = (column 0 of M, −1)], colour, texture coordinate: 24, 36 or 52 bytes.
void TransformSpriteVertices(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);
void TransformSpriteVerticesNormals(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color);
void TransformSpriteVerticesNormalsTangents(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                            uint32_t color);
