// Singular value decomposition of 3×3 matrices with a fixed iteration count and no division,
// and the two results built on it: a pseudo-inverse that stays defined for singular matrices
// and the rotation of the polar decomposition (the rotation closest to the matrix).
#pragma once

#include "Runtime/Math/Simd/SimdMath.h"

// A⁺ = V·Σ⁺·Uᵀ, singular values below 1e-6 counting as 0. Output w lanes are 0.
math::float3x3 SvdInverse3x3(const math::float3x3& a);

// Quaternion (x, y, z, w) of the rotation U·Vᵀ. Its sign is not fixed. For det(A) < 0 the
// reflection is put along the direction of the smallest singular value.
math::float4 SvdRotation3x3(const math::float3x3& a);
