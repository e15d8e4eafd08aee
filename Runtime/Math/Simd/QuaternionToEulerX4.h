// Quaternion to Euler angles (radians) for the six rotation orders, written four-wide with its
// own polynomial arctangent so that hierarchies, constraints and animation convert without
// library calls. The inverse of EulerToQuaternion for the same order numbering.
#pragma once

#include "Runtime/Math/Simd/SimdMath.h"

struct Quaternionf;

// x, y, z lanes: the angles about the x, y and z axes; the w lane is undefined. The
// quaternion is expected to be of unit length. Orders above 5 give zero.
math::float4 QuaternionToEulerX4(const Quaternionf& q, unsigned order);
