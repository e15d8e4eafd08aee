#include "Runtime/Transform/TransformChangeMarking.h"

#include <cmath>

Quaternionf NormalizeRotationForStorage(const Quaternionf& q)
{
    float sqrLength = SqrMagnitude(q);
    if (!(sqrLength > 1e-30f))
        return Quaternionf::identity();
    // Two Newton steps on the estimate bring it to full float precision.
    float r = 1.0f / std::sqrt(sqrLength);
    r = r * (1.5f - 0.5f * sqrLength * r * r);
    r = r * (1.5f - 0.5f * sqrLength * r * r);
    return q * r;
}

void MarkSubtreeChanged(TransformHierarchy& hierarchy, uint32_t node, uint64_t nodeMask, uint64_t descendantMask)
{
    uint64_t combined = 0;
    uint64_t changed = nodeMask & hierarchy.systemInterested[node];
    hierarchy.systemChanged[node] |= changed;
    combined |= changed;
    uint32_t count = hierarchy.deepChildCount[node];
    if (descendantMask != 0 && count > 1)
    {
        int32_t at = hierarchy.nextIndices[node];
        for (uint32_t i = 1; i < count; ++i, at = hierarchy.nextIndices[at])
        {
            changed = descendantMask & hierarchy.systemInterested[at];
            hierarchy.systemChanged[at] |= changed;
            combined |= changed;
        }
    }
    hierarchy.combinedSystemChanged |= combined;
}

uint64_t PositionChangeNodeMask(const TransformHierarchy& h) { return h.cachedKindMasks[kCachedOwnValueMask] | h.cachedKindMasks[kCachedPositionMask]; }
uint64_t PositionChangeDescendantMask(const TransformHierarchy& h) { return h.cachedKindMasks[kCachedPositionMask]; }
uint64_t RotationChangeNodeMask(const TransformHierarchy& h) { return h.cachedKindMasks[kCachedOwnValueMask] | h.cachedKindMasks[kCachedRotationMask]; }
uint64_t RotationChangeDescendantMask(const TransformHierarchy& h)
{
    return h.cachedKindMasks[kCachedPositionMask] | h.cachedKindMasks[kCachedRotationMask];
}
uint64_t ScaleChangeNodeMask(const TransformHierarchy& h) { return h.cachedKindMasks[kCachedOwnValueMask] | h.cachedKindMasks[kCachedScaleMask]; }
uint64_t ScaleChangeDescendantMask(const TransformHierarchy& h)
{
    return h.cachedKindMasks[kCachedPositionMask] | h.cachedKindMasks[kCachedRotationMask] | h.cachedKindMasks[kCachedScaleMask];
}

bool SetLocalPositionMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, uint64_t excluded, uint64_t extra)
{
    Vector4f& t = hierarchy.localTransforms[node].t;
    if (t.x == position.x && t.y == position.y && t.z == position.z)
        return false;
    t = Vector4f(position, 0.0f);
    MarkSubtreeChanged(hierarchy, node, (PositionChangeNodeMask(hierarchy) | extra) & ~excluded,
                       (PositionChangeDescendantMask(hierarchy) | extra) & ~excluded);
    return true;
}

bool SetLocalRotationMarked(TransformHierarchy& hierarchy, uint32_t node, const Quaternionf& rotation, uint64_t excluded, uint64_t extra)
{
    Quaternionf q = NormalizeRotationForStorage(rotation);
    Quaternionf& stored = hierarchy.localTransforms[node].q;
    if (stored.x == q.x && stored.y == q.y && stored.z == q.z && stored.w == q.w)
        return false;
    stored = q;
    MarkSubtreeChanged(hierarchy, node, (RotationChangeNodeMask(hierarchy) | extra) & ~excluded,
                       (RotationChangeDescendantMask(hierarchy) | extra) & ~excluded);
    return true;
}

bool SetLocalScaleMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& scale, uint64_t excluded, uint64_t extra)
{
    Vector4f& s = hierarchy.localTransforms[node].s;
    if (s.x == scale.x && s.y == scale.y && s.z == scale.z)
        return false;
    s = Vector4f(scale, 0.0f);
    RecomputeTransformType(hierarchy, node);
    MarkSubtreeChanged(hierarchy, node, (ScaleChangeNodeMask(hierarchy) | extra) & ~excluded,
                       (ScaleChangeDescendantMask(hierarchy) | extra) & ~excluded);
    return true;
}

bool SetLocalPositionAndRotationMarked(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, const Quaternionf& rotation)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    Quaternionf q = NormalizeRotationForStorage(rotation);
    bool positionChanged = !(trs.t.x == position.x && trs.t.y == position.y && trs.t.z == position.z);
    bool rotationChanged = !(trs.q.x == q.x && trs.q.y == q.y && trs.q.z == q.z && trs.q.w == q.w);
    if (!positionChanged && !rotationChanged)
        return false;
    trs.t = Vector4f(position, 0.0f);
    trs.q = q;
    uint64_t nodeMask = hierarchy.cachedKindMasks[kCachedOwnValueMask];
    uint64_t descendantMask = 0;
    if (positionChanged)
    {
        nodeMask |= hierarchy.cachedKindMasks[kCachedPositionMask];
        descendantMask |= hierarchy.cachedKindMasks[kCachedPositionMask];
    }
    if (rotationChanged)
    {
        nodeMask |= hierarchy.cachedKindMasks[kCachedRotationMask];
        descendantMask |= RotationChangeDescendantMask(hierarchy);
    }
    MarkSubtreeChanged(hierarchy, node, nodeMask, descendantMask);
    return true;
}
