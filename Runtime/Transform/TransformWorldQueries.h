// World-space values of a node, computed on demand by walking up its hierarchy's parent chain
// and composing each level's local position, rotation and scale, mirrored (negative) scales
// included; and the Euler-angle conversions of local rotations. Nothing here changes a node.
#pragma once

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformHierarchy.h"

Vector3f CalculateGlobalPosition(const TransformAccess& access);
Quaternionf CalculateGlobalRotation(const TransformAccess& access);
void CalculateGlobalPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation);

void CalculateLocalToWorldMatrix(const TransformAccess& access, Matrix4x4f& out);
void CalculateWorldToLocalMatrix(const TransformAccess& access, Matrix4x4f& out);
void CalculateLocalToWorldMatrixNoScale(const TransformAccess& access, Matrix4x4f& out);
void CalculateWorldToLocalMatrixNoScale(const TransformAccess& access, Matrix4x4f& out);
// What remains of the world transform once the world rotation is taken away.
Matrix3x3f CalculateWorldScaleMatrix(const TransformAccess& access);
Vector3f CalculateLossyScale(const TransformAccess& access);

Vector3f TransformPointAccess(const TransformAccess& access, const Vector3f& point);
Vector3f TransformVectorAccess(const TransformAccess& access, const Vector3f& vector);
// Mirroring flips the direction but scale magnitudes do not enter.
Vector3f TransformDirectionAccess(const TransformAccess& access, const Vector3f& direction);
Vector3f InverseTransformPointAccess(const TransformAccess& access, const Vector3f& point);
Vector3f InverseTransformDirectionAccess(const TransformAccess& access, const Vector3f& direction);

// The rotation of a child under a parent level whose scale has these components' signs.
Quaternionf MirrorAdjustRotation(const Quaternionf& rotation, const Vector3f& parentScale);

// Euler angles in degrees to a rotation for the order (0..5; the first axis is applied first).
Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees, RotationOrder order);
// The local rotation as Euler angles in degrees for the order.
Vector3f GetLocalEulerAnglesAccess(const TransformAccess& access, RotationOrder order);
