// Storing local values into a hierarchy node and recording the change for the systems that are
// interested in the node and its descendants. Setters compare first: an equal value changes
// and marks nothing. Queueing the hierarchy for dispatch is left to the caller.
#pragma once

#include <cstdint>

#include "Runtime/Transform/TransformHierarchy.h"

// Unit length through a refined reciprocal square root; the identity when the squared length
// is not above 1e-30.
Quaternionf NormalizeRotationForStorage(const Quaternionf& rotation);

// ORs nodeMask & interest into the node and descendantMask & interest into every node below it.
void MarkSubtreeChanged(TransformHierarchy& hierarchy, uint32_t node, uint64_t nodeMask, uint64_t descendantMask);

// The masks each kind of value change records, from the hierarchy's cached kind masks.
uint64_t PositionChangeNodeMask(const TransformHierarchy& hierarchy);
uint64_t PositionChangeDescendantMask(const TransformHierarchy& hierarchy);
uint64_t RotationChangeNodeMask(const TransformHierarchy& hierarchy);
uint64_t RotationChangeDescendantMask(const TransformHierarchy& hierarchy);
uint64_t ScaleChangeNodeMask(const TransformHierarchy& hierarchy);
uint64_t ScaleChangeDescendantMask(const TransformHierarchy& hierarchy);

// Store and mark; `excluded` systems are left out, `extra` systems are marked on the node and
// its descendants in addition (as far as they are interested). True when the value changed.
bool SetLocalPositionMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, uint64_t excluded = 0, uint64_t extra = 0);
bool SetLocalRotationMarked(TransformHierarchy& hierarchy, uint32_t node, const Quaternionf& rotation, uint64_t excluded = 0, uint64_t extra = 0);
bool SetLocalScaleMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& scale, uint64_t excluded = 0, uint64_t extra = 0);
// Both at once: the node gets the own-value kind once, plus position and rotation for what changed.
bool SetLocalPositionAndRotationMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, const Quaternionf& rotation);
