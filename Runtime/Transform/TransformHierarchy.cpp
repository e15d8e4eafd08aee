#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstddef>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

TransformHierarchy* CreateHierarchy(uint32_t capacity, MemLabelId label)
{
    TransformHierarchy* hierarchy = nullptr;
    BatchAllocator batch;
    batch.Allocate(&hierarchy, -1, sizeof(TransformHierarchy), 1, alignof(TransformHierarchy));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, localTransforms)), 0, sizeof(TransformTRS), capacity, alignof(TransformTRS));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, parentIndices)), 0, sizeof(uint32_t), capacity, alignof(uint32_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, deepChildCount)), 0, sizeof(uint32_t), capacity, alignof(uint32_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, mainThreadOnlyTransformPointers)), 0, sizeof(Transform*), capacity,
                   alignof(Transform*));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, systemChanged)), 0, sizeof(uint64_t), capacity, alignof(uint64_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, systemInterested)), 0, sizeof(uint64_t), capacity, alignof(uint64_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, hierarchySystemInterested)), 0, sizeof(uint32_t), capacity,
                   alignof(uint32_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, transformType)), 0, sizeof(uint32_t), capacity, alignof(uint32_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, nextIndices)), 0, sizeof(int32_t), capacity, alignof(int32_t));
    batch.Allocate(reinterpret_cast<void*>(offsetof(TransformHierarchy, prevIndices)), 0, sizeof(int32_t), capacity, alignof(int32_t));
    if (batch.Commit(label) == nullptr)
        return nullptr;

    hierarchy->fence = JobFence();
    hierarchy->capacity = capacity;
    hierarchy->firstFreeIndex = capacity > 0 ? 0 : -1;
    hierarchy->changeDispatchIndex = -1;
    hierarchy->combinedSystemChanged = 0;
    hierarchy->combinedSystemInterest = 0;
    hierarchy->memLabel = label;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    for (int i = 0; i < kCachedKindMaskCount; ++i)
        hierarchy->cachedKindMasks[i] = 0;
    if (dispatch != nullptr)
        dispatch->CopyCachedKindMasks(*hierarchy);
    for (uint32_t i = 0; i < capacity; ++i)
    {
        hierarchy->nextIndices[i] = i + 1 < capacity ? int32_t(i + 1) : -1;
        hierarchy->prevIndices[i] = int32_t(i) - 1;
        hierarchy->parentIndices[i] = kInvalidNodeIndex;
        hierarchy->deepChildCount[i] = 0;
        hierarchy->mainThreadOnlyTransformPointers[i] = nullptr;
        hierarchy->systemChanged[i] = 0;
        hierarchy->systemInterested[i] = 0;
        hierarchy->hierarchySystemInterested[i] = 0;
        hierarchy->transformType[i] = 0;
    }
    return hierarchy;
}

void SyncHierarchyFence(TransformHierarchy& hierarchy)
{
    if (!hierarchy.fence.IsNull())
        SyncFence(hierarchy.fence);
}

void DestroyHierarchy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    SyncHierarchyFence(*hierarchy);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->UnqueueHierarchy(*hierarchy);
    DAVOR_FREE(hierarchy->memLabel, hierarchy);
}

void TakeFreeNodes(TransformHierarchy& hierarchy, uint32_t count)
{
    AssertMsg(hierarchy.firstFreeIndex == 0 && count <= hierarchy.capacity, "TakeFreeNodes needs a fresh hierarchy");
    if (count == 0)
        return;
    int32_t after = count < hierarchy.capacity ? int32_t(count) : -1;
    hierarchy.nextIndices[count - 1] = -1;
    hierarchy.firstFreeIndex = after;
    if (after != -1)
        hierarchy.prevIndices[after] = -1;
}

namespace
{
// Copies one node's data; interest and changed bits follow the masking rules of the copies.
void CopyNode(const TransformHierarchy& source, uint32_t from, TransformHierarchy& target, uint32_t to, uint64_t keepMask, uint64_t extraChanged,
              uint32_t hierarchyKeepMask, bool masked)
{
    target.localTransforms[to] = source.localTransforms[from];
    target.transformType[to] = source.transformType[from];
    target.deepChildCount[to] = source.deepChildCount[from];
    target.mainThreadOnlyTransformPointers[to] = source.mainThreadOnlyTransformPointers[from];
    uint64_t interested = source.systemInterested[from];
    uint32_t hierarchyInterest = source.hierarchySystemInterested[from];
    if (masked)
    {
        interested &= keepMask;
        hierarchyInterest &= hierarchyKeepMask;
    }
    uint64_t changed = interested & (extraChanged | source.systemChanged[from]);
    target.systemInterested[to] = interested;
    target.hierarchySystemInterested[to] = hierarchyInterest;
    target.systemChanged[to] = changed;
    target.combinedSystemInterest |= interested;
    target.combinedSystemChanged |= changed;
}

// Walks the subtree of `sourceRoot` in node order, copying each node into the slot `slotFor`
// gives and mapping parent indices through the slots already given.
template <typename SlotFor>
void CopySubtree(const TransformHierarchy& source, uint32_t sourceRoot, TransformHierarchy& target, uint64_t keepMask, uint64_t extraChanged,
                 uint32_t hierarchyKeepMask, bool masked, SlotFor slotFor)
{
    dynamic_array<uint32_t> map(kMemTempAlloc);
    map.resize_initialized(source.capacity, kInvalidNodeIndex);
    uint32_t count = source.deepChildCount[sourceRoot];
    int32_t from = int32_t(sourceRoot);
    for (uint32_t i = 0; i < count; ++i, from = source.nextIndices[from])
    {
        uint32_t to = slotFor(i);
        map[from] = to;
        CopyNode(source, uint32_t(from), target, to, keepMask, extraChanged, hierarchyKeepMask, masked);
        uint32_t sourceParent = source.parentIndices[from];
        target.parentIndices[to] = (i == 0 || sourceParent == kInvalidNodeIndex) ? kInvalidNodeIndex : map[sourceParent];
    }
}
}

void CopySubtreeToNew(const TransformHierarchy& source, uint32_t sourceRoot, TransformHierarchy& target, uint64_t keepMask, uint64_t extraChanged,
                      uint32_t hierarchyKeepMask, bool masked)
{
    uint32_t count = source.deepChildCount[sourceRoot];
    TakeFreeNodes(target, count);
    CopySubtree(source, sourceRoot, target, keepMask, extraChanged, hierarchyKeepMask, masked, [](uint32_t i) { return i; });
}

bool CopySubtreeToFree(const TransformHierarchy& source, uint32_t sourceRoot, TransformHierarchy& target, uint64_t keepMask, uint64_t extraChanged,
                       uint32_t hierarchyKeepMask, bool masked, int32_t& first, int32_t& last)
{
    uint32_t count = source.deepChildCount[sourceRoot];
    first = last = -1;
    if (count == 0)
        return true;
    int32_t end = AdvanceNodes(target, target.firstFreeIndex, count);
    if (target.firstFreeIndex == -1 || end == -1)
        return false;
    first = target.firstFreeIndex;
    last = end;
    int32_t rest = target.nextIndices[last];
    target.firstFreeIndex = rest;
    if (rest != -1)
        target.prevIndices[rest] = -1;
    target.prevIndices[first] = -1;
    target.nextIndices[last] = -1;

    int32_t slot = first;
    CopySubtree(source, sourceRoot, target, keepMask, extraChanged, hierarchyKeepMask, masked, [&](uint32_t i) {
        if (i > 0)
            slot = target.nextIndices[slot];
        return uint32_t(slot);
    });
    return true;
}

void InsertRun(TransformHierarchy& hierarchy, int32_t after, int32_t first, int32_t last)
{
    int32_t next = hierarchy.nextIndices[after];
    hierarchy.nextIndices[after] = first;
    hierarchy.prevIndices[first] = after;
    hierarchy.nextIndices[last] = next;
    if (next != -1)
        hierarchy.prevIndices[next] = last;
}

void UnlinkRun(TransformHierarchy& hierarchy, int32_t first, int32_t last)
{
    int32_t previous = hierarchy.prevIndices[first];
    int32_t next = hierarchy.nextIndices[last];
    if (previous != -1)
        hierarchy.nextIndices[previous] = next;
    if (next != -1)
        hierarchy.prevIndices[next] = previous;
    hierarchy.prevIndices[first] = -1;
    hierarchy.nextIndices[last] = -1;
}

void FreeRun(TransformHierarchy& hierarchy, int32_t first, int32_t last)
{
    // Freed slots must not carry bits that a later use of the slot would inherit.
    for (int32_t i = first;; i = hierarchy.nextIndices[i])
    {
        hierarchy.systemChanged[i] = 0;
        hierarchy.systemInterested[i] = 0;
        hierarchy.hierarchySystemInterested[i] = 0;
        hierarchy.mainThreadOnlyTransformPointers[i] = nullptr;
        hierarchy.parentIndices[i] = kInvalidNodeIndex;
        hierarchy.deepChildCount[i] = 0;
        if (i == last)
            break;
    }
    hierarchy.prevIndices[first] = -1;
    hierarchy.nextIndices[last] = hierarchy.firstFreeIndex;
    if (hierarchy.firstFreeIndex != -1)
        hierarchy.prevIndices[hierarchy.firstFreeIndex] = last;
    hierarchy.firstFreeIndex = first;
}

void AdjustSubtreeSizes(TransformHierarchy& hierarchy, uint32_t node, int32_t delta)
{
    for (uint32_t i = node; i != kInvalidNodeIndex; i = hierarchy.parentIndices[i])
        hierarchy.deepChildCount[i] = uint32_t(int32_t(hierarchy.deepChildCount[i]) + delta);
}

void SetChangedBits(TransformHierarchy& hierarchy, uint32_t node, uint64_t mask, bool on)
{
    if (on)
    {
        hierarchy.systemChanged[node] |= mask;
        hierarchy.combinedSystemChanged |= mask;
    }
    else
    {
        hierarchy.systemChanged[node] &= ~mask;
    }
}

void SetLocalTRS(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    TransformTRS& trs = hierarchy.localTransforms[node];
    trs.t = Vector4f(position, 0.0f);
    trs.q = rotation;
    trs.s = Vector4f(scale, 0.0f);
    RecomputeTransformType(hierarchy, node);
}

void RecomputeTransformType(TransformHierarchy& hierarchy, uint32_t node)
{
    const Vector4f& s = hierarchy.localTransforms[node].s;
    hierarchy.transformType[node] = ComputeTransformType(Vector3f(s.x, s.y, s.z));
}

uint32_t ComputeTransformType(const Vector3f& scale)
{
    const float kEpsilon = 1e-4f;
    int negatives = (scale.x < 0.0f) + (scale.y < 0.0f) + (scale.z < 0.0f);
    bool mirrored = (negatives & 1) != 0;
    bool nonUniform = std::fabs(scale.x - scale.y) > kEpsilon || std::fabs(scale.y - scale.z) > kEpsilon || std::fabs(scale.z - scale.x) > kEpsilon;
    bool notUnit = std::fabs(scale.x - 1.0f) > kEpsilon && std::fabs(scale.y - 1.0f) > kEpsilon && std::fabs(scale.z - 1.0f) > kEpsilon;
    uint32_t type = 0;
    if (mirrored)
        type |= MirroredBit;
    if (mirrored || nonUniform)
        type |= NonUniformScaleBit;
    else if (notUnit)
        type |= UniformScaleBit;
    return type;
}

uint32_t GetWorldTransformType(const TransformHierarchy& hierarchy, uint32_t node)
{
    uint32_t type = hierarchy.transformType[node];
    for (uint32_t i = hierarchy.parentIndices[node]; i != kInvalidNodeIndex; i = hierarchy.parentIndices[i])
    {
        uint32_t level = hierarchy.transformType[i];
        type = ((type | level) & (UniformScaleBit | NonUniformScaleBit)) | ((type ^ level) & MirroredBit);
    }
    if (type & NonUniformScaleBit)
        type &= ~uint32_t(UniformScaleBit);
    return type;
}

int32_t AdvanceNodes(const TransformHierarchy& hierarchy, int32_t node, uint32_t count)
{
    for (uint32_t i = 1; i < count && node != -1; ++i)
        node = hierarchy.nextIndices[node];
    return node;
}

uint32_t GetLastNodeOfSubtree(const TransformHierarchy& hierarchy, uint32_t node)
{
    return uint32_t(AdvanceNodes(hierarchy, int32_t(node), hierarchy.deepChildCount[node]));
}

uint32_t GetUsedNodeCount(const TransformHierarchy& hierarchy)
{
    return hierarchy.capacity == 0 || hierarchy.firstFreeIndex == 0 ? 0 : hierarchy.deepChildCount[0];
}

TransformHierarchy* CopyHierarchyWithCapacity(const TransformHierarchy& hierarchy, uint32_t capacity)
{
    uint32_t used = GetUsedNodeCount(hierarchy);
    if (capacity < used)
        return nullptr;
    TransformHierarchy* copy = CreateHierarchy(capacity, hierarchy.memLabel);
    if (copy != nullptr && used > 0)
        CopySubtreeToNew(hierarchy, 0, *copy, 0, 0, 0, false);
    return copy;
}

void MoveSubtreeWithinHierarchy(TransformHierarchy& hierarchy, uint32_t node, uint32_t newParent)
{
    uint32_t size = hierarchy.deepChildCount[node];
    int32_t last = int32_t(GetLastNodeOfSubtree(hierarchy, node));
    uint32_t oldParent = hierarchy.parentIndices[node];

    // The run leaves first: the new parent's last node may lie inside it (a grandchild moved up
    // to its grandparent), so the insertion point is only found once the run is gone.
    UnlinkRun(hierarchy, int32_t(node), last);
    AdjustSubtreeSizes(hierarchy, oldParent, -int32_t(size));
    int32_t after = int32_t(GetLastNodeOfSubtree(hierarchy, newParent));
    InsertRun(hierarchy, after, int32_t(node), last);
    AdjustSubtreeSizes(hierarchy, newParent, int32_t(size));
    hierarchy.parentIndices[node] = newParent;
}

void MoveRunAfter(TransformHierarchy& hierarchy, uint32_t node, uint32_t after)
{
    if (after == node)
        return;
    int32_t last = int32_t(GetLastNodeOfSubtree(hierarchy, node));
    if (hierarchy.prevIndices[node] == int32_t(after))
        return;
    UnlinkRun(hierarchy, int32_t(node), last);
    InsertRun(hierarchy, int32_t(after), int32_t(node), last);
}

int32_t MoveSubtreeToHierarchy(TransformHierarchy& source, uint32_t node, TransformHierarchy& target, uint32_t newParent)
{
    uint32_t size = source.deepChildCount[node];
    int32_t first = -1;
    int32_t last = -1;
    if (!CopySubtreeToFree(source, node, target, 0, 0, 0, false, first, last))
        return -1;
    target.parentIndices[first] = newParent;
    int32_t after = int32_t(GetLastNodeOfSubtree(target, newParent));
    InsertRun(target, after, first, last);
    AdjustSubtreeSizes(target, newParent, int32_t(size));

    uint32_t oldParent = source.parentIndices[node];
    if (oldParent != kInvalidNodeIndex)
    {
        int32_t sourceLast = int32_t(GetLastNodeOfSubtree(source, node));
        UnlinkRun(source, int32_t(node), sourceLast);
        AdjustSubtreeSizes(source, oldParent, -int32_t(size));
        FreeRun(source, int32_t(node), sourceLast);
    }
    return first;
}

TransformHierarchy* DetachSubtreeToNewHierarchy(TransformHierarchy& source, uint32_t node, MemLabelId label)
{
    uint32_t oldParent = source.parentIndices[node];
    if (oldParent == kInvalidNodeIndex)
        return nullptr;
    uint32_t size = source.deepChildCount[node];
    TransformHierarchy* target = CreateHierarchy(size, label);
    if (target == nullptr)
        return nullptr;
    CopySubtreeToNew(source, node, *target, 0, 0, 0, false);
    int32_t last = int32_t(GetLastNodeOfSubtree(source, node));
    UnlinkRun(source, int32_t(node), last);
    AdjustSubtreeSizes(source, oldParent, -int32_t(size));
    FreeRun(source, int32_t(node), last);
    return target;
}

bool FillHierarchyFromPreOrder(TransformHierarchy& hierarchy, const uint32_t* parents, uint32_t count)
{
    if (count == 0 || count > hierarchy.capacity || hierarchy.firstFreeIndex != 0 || parents[0] != kInvalidNodeIndex)
        return false;
    // In pre-order a node's parent is on the chain of open ancestors of the node before it.
    dynamic_array<uint32_t> open(kMemTempAlloc);
    open.push_back(0);
    for (uint32_t i = 1; i < count; ++i)
    {
        while (!open.empty() && open.back() != parents[i])
            open.pop_back();
        if (open.empty())
            return false;
        open.push_back(i);
    }
    TakeFreeNodes(hierarchy, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        hierarchy.parentIndices[i] = parents[i];
        hierarchy.deepChildCount[i] = 1;
        SetLocalTRS(hierarchy, i, Vector3f::zero, Quaternionf::identity(), Vector3f::one);
    }
    for (uint32_t i = count; i-- > 1;)
        hierarchy.deepChildCount[parents[i]] += hierarchy.deepChildCount[i];
    return true;
}
