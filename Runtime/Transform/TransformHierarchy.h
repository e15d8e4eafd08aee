// Storage of one tree of transforms: the local values, parent links, subtree sizes and change
// bookkeeping of every node in parallel arrays inside a single allocation. Nodes are kept in
// depth-first pre-order through next/previous links, so a subtree is a contiguous run of the
// node order, and world values are computed by walking the short parent-index chain.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Transform;

// Local position (x, y, z, 0), rotation and scale (x, y, z, 0) of one node.
struct alignas(16) TransformTRS
{
    Vector4f t;
    Quaternionf q;
    Vector4f s;
};

enum TransformTypeFlags : uint32_t
{
    UniformScaleBit = 1,
    NonUniformScaleBit = 2,
    MirroredBit = 4,
};

// Indices of the hierarchy's cached copies of the dispatcher's kind masks.
enum TransformCachedKindMask
{
    kCachedOwnValueMask = 0,
    kCachedPositionMask = 1,
    kCachedRotationMask = 2,
    kCachedScaleMask = 3,
    kCachedKindMaskCount = 4,
};

struct TransformHierarchy
{
    JobFence fence;
    uint32_t capacity;
    int32_t firstFreeIndex;
    TransformTRS* localTransforms;
    uint32_t* parentIndices;
    uint32_t* deepChildCount; // subtree size, the node included
    Transform** mainThreadOnlyTransformPointers;
    int32_t changeDispatchIndex; // position in the change queue; -1 when not queued
    uint64_t combinedSystemChanged;
    uint64_t cachedKindMasks[kCachedKindMaskCount];
    uint64_t* systemChanged;
    uint64_t* systemInterested;
    uint64_t combinedSystemInterest;
    uint32_t* hierarchySystemInterested;
    uint32_t* transformType;
    int32_t* nextIndices;
    int32_t* prevIndices;
    MemLabelId memLabel;
};

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;

    friend bool operator==(const TransformAccess& a, const TransformAccess& b) { return a.hierarchy == b.hierarchy && a.index == b.index; }
};

inline constexpr uint32_t kInvalidNodeIndex = 0xFFFFFFFFu;

TransformHierarchy* CreateHierarchy(uint32_t capacity, MemLabelId label);
void DestroyHierarchy(TransformHierarchy* hierarchy);

// Waits for the job that may still use the hierarchy and clears its fence.
void SyncHierarchyFence(TransformHierarchy& hierarchy);

// Detaches the first `count` free slots of a fresh hierarchy as the linked run 0..count-1.
void TakeFreeNodes(TransformHierarchy& hierarchy, uint32_t count);

// Copy the subtree of `sourceRoot` in node order. Masked copies keep only the interest bits in
// the keep masks; changed bits become interested & (extraChanged | source changed). Parent
// indices of the copied nodes are mapped into the target (the copied root gets -1).
void CopySubtreeToNew(const TransformHierarchy& source, uint32_t sourceRoot, TransformHierarchy& target, uint64_t keepMask,
                      uint64_t extraChanged, uint32_t hierarchyKeepMask, bool masked);
// The same into slots of the target's free list; first/last receive the new run's ends, whose
// outer links are -1. The caller must have made room (EnsureHierarchyCapacity). False when the
// target has too few free slots (nothing is copied).
bool CopySubtreeToFree(const TransformHierarchy& source, uint32_t sourceRoot, TransformHierarchy& target, uint64_t keepMask,
                       uint64_t extraChanged, uint32_t hierarchyKeepMask, bool masked, int32_t& first, int32_t& last);

void InsertRun(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last);
void UnlinkRun(TransformHierarchy& hierarchy, int32_t first, int32_t last);
void FreeRun(TransformHierarchy& hierarchy, int32_t first, int32_t last);
void AdjustSubtreeSizes(TransformHierarchy& hierarchy, uint32_t node, int32_t delta);

void SetChangedBits(TransformHierarchy& hierarchy, uint32_t node, uint64_t mask, bool on);
void SetLocalTRS(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
void RecomputeTransformType(TransformHierarchy& hierarchy, uint32_t node);

uint32_t ComputeTransformType(const Vector3f& scale);
uint32_t GetWorldTransformType(const TransformHierarchy& hierarchy, uint32_t node);

// The last node of the subtree of `node` (the node itself for a leaf).
uint32_t GetLastNodeOfSubtree(const TransformHierarchy& hierarchy, uint32_t node);
// The node reached by following `count - 1` next links from `node`.
int32_t AdvanceNodes(const TransformHierarchy& hierarchy, int32_t node, uint32_t count);
uint32_t GetUsedNodeCount(const TransformHierarchy& hierarchy);

// A copy of the whole tree into a new hierarchy of `capacity` (interest and changed bits copied
// unchanged); the old hierarchy is left as it is. Null when the capacity cannot hold the tree.
TransformHierarchy* CopyHierarchyWithCapacity(const TransformHierarchy& hierarchy, uint32_t capacity);

// The storage side of reparenting inside one hierarchy: moves the run of `node` to become the
// last child of `newParent` and fixes sizes and the node's parent index. The node must not be
// the root nor `newParent` lie in its subtree.
void MoveSubtreeWithinHierarchy(TransformHierarchy& hierarchy, uint32_t node, uint32_t newParent);
// Moves the run of `node` to sit directly after `after` under the same parent (sibling order).
void MoveRunAfter(TransformHierarchy& hierarchy, uint32_t node, uint32_t after);
// The storage side of reparenting across hierarchies: copies the subtree of `node` into free
// slots of `target` as the last child of `newParent`, frees it in `source` and fixes both sets
// of sizes. Returns the new node index of the moved root, or -1 when the target lacks room.
int32_t MoveSubtreeToHierarchy(TransformHierarchy& source, uint32_t node, TransformHierarchy& target, uint32_t newParent);
// Detaches the subtree of a non-root `node` into a new hierarchy of exactly its size under the
// label; the run is freed in the source. Null when `node` is the root.
TransformHierarchy* DetachSubtreeToNewHierarchy(TransformHierarchy& source, uint32_t node, MemLabelId label);

// Takes `count` nodes of a fresh hierarchy and gives them the tree described by the parent of
// each node in pre-order (-1 only for node 0), with identity local values and no interest.
// The pre-order numbering is what building from transform objects produces. False when the
// list is not a pre-order parent list or does not fit the capacity.
bool FillHierarchyFromPreOrder(TransformHierarchy& hierarchy, const uint32_t* parents, uint32_t count);
