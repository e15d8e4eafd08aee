#include "Runtime/Transform/TransformHierarchy.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
// Node order of the used nodes, following the next links from node 0.
std::vector<int32_t> NodeOrder(const TransformHierarchy& h)
{
    std::vector<int32_t> order;
    for (int32_t i = 0; i != -1 && order.size() <= h.capacity; i = h.nextIndices[i])
        order.push_back(i);
    return order;
}

// Every invariant the storage promises: pre-order links, parents before children, subtree
// sizes matching the runs, and a free list holding exactly the other slots.
void ExpectConsistent(const TransformHierarchy& h)
{
    std::vector<int32_t> order = NodeOrder(h);
    ASSERT_EQ(order.size(), h.deepChildCount[0]);
    EXPECT_EQ(h.prevIndices[0], -1);
    EXPECT_EQ(h.parentIndices[0], kInvalidNodeIndex);
    std::vector<bool> seen(h.capacity, false);
    for (size_t k = 0; k < order.size(); ++k)
    {
        int32_t node = order[k];
        seen[node] = true;
        if (k > 0)
        {
            EXPECT_EQ(h.prevIndices[node], order[k - 1]);
            EXPECT_TRUE(seen[h.parentIndices[node]]) << "parent after child at node " << node;
        }
        // The run of the subtree: the next size-1 nodes all descend from the node.
        for (uint32_t j = 1; j < h.deepChildCount[node]; ++j)
        {
            ASSERT_LT(k + j, order.size());
            uint32_t up = uint32_t(order[k + j]);
            while (up != kInvalidNodeIndex && up != uint32_t(node))
                up = h.parentIndices[up];
            EXPECT_EQ(up, uint32_t(node)) << "node " << order[k + j] << " in the run of " << node;
        }
    }
    uint32_t freeCount = 0;
    for (int32_t i = h.firstFreeIndex; i != -1 && freeCount <= h.capacity; i = h.nextIndices[i], ++freeCount)
        EXPECT_FALSE(seen[i]) << "used slot " << i << " on the free list";
    EXPECT_EQ(freeCount + order.size(), h.capacity);
}

struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { DestroyHierarchy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

HierarchyPtr Build(const std::vector<uint32_t>& parents, uint32_t capacity = 0)
{
    HierarchyPtr h(CreateHierarchy(capacity ? capacity : uint32_t(parents.size()), kMemTransform));
    EXPECT_TRUE(FillHierarchyFromPreOrder(*h, parents.data(), uint32_t(parents.size())));
    return h;
}

const uint32_t kNone = kInvalidNodeIndex;
}

TEST(TransformHierarchyTests, SingleNodeWithExactCapacityIsFull)
{
    HierarchyPtr h = Build({kNone});
    EXPECT_EQ(h->parentIndices[0], kNone);
    EXPECT_EQ(h->deepChildCount[0], 1u);
    EXPECT_EQ(h->firstFreeIndex, -1);
    EXPECT_EQ(h->changeDispatchIndex, -1);
    ExpectConsistent(*h);
}

TEST(TransformHierarchyTests, PreOrderTreeHasSubtreeSizesAndLastNodes)
{
    // R(0) with A(1) holding A1(2), then B(3).
    HierarchyPtr h = Build({kNone, 0, 1, 0});
    EXPECT_EQ(NodeOrder(*h), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(h->deepChildCount[0], 4u);
    EXPECT_EQ(h->deepChildCount[1], 2u);
    EXPECT_EQ(h->deepChildCount[2], 1u);
    EXPECT_EQ(h->deepChildCount[3], 1u);
    EXPECT_EQ(GetLastNodeOfSubtree(*h, 0), 3u);
    EXPECT_EQ(GetLastNodeOfSubtree(*h, 1), 2u);
    ExpectConsistent(*h);
}

TEST(TransformHierarchyTests, FillRefusesListsThatAreNotPreOrder)
{
    const std::vector<std::vector<uint32_t>> bad = {{0}, {kNone, 2, 0}, {kNone, kNone}, {kNone, 0, 0, 1}};
    for (const auto& parents : bad)
    {
        HierarchyPtr h(CreateHierarchy(uint32_t(parents.size()), kMemTransform));
        EXPECT_FALSE(FillHierarchyFromPreOrder(*h, parents.data(), uint32_t(parents.size())));
        EXPECT_EQ(h->firstFreeIndex, 0) << "a refused fill takes no nodes";
    }
}

TEST(TransformHierarchyTests, TransformTypeOfScales)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0},
        {{2, 2, 2}, UniformScaleBit},
        {{1, 2, 1}, NonUniformScaleBit},
        {{-1, 1, 1}, MirroredBit | NonUniformScaleBit},
        {{-2, -2, -2}, MirroredBit | NonUniformScaleBit},
        {{-1, -1, 1}, NonUniformScaleBit},
        {{0, 1e-4f, 0}, UniformScaleBit}, // a difference of exactly 1e-4 is still uniform
        {{1.00005f, 1.00005f, 1.00005f}, 0},
        {{1, 2, 2}, NonUniformScaleBit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransformType(c.scale), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

TEST(TransformHierarchyTests, WorldTypeCombinesLevels)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        uint32_t world;
    };
    const Case cases[] = {
        {{-1, 1, 1}, {-1, 1, 1}, NonUniformScaleBit}, // two mirrors cancel
        {{2, 2, 2}, {1, 1, 1}, UniformScaleBit},
        {{2, 2, 2}, {1, 3, 1}, NonUniformScaleBit}, // non-uniform wins over uniform
        {{-1, 1, 1}, {2, 2, 2}, MirroredBit | NonUniformScaleBit},
        {{1, 1, 1}, {1, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        HierarchyPtr h = Build({kNone, 0});
        SetLocalTRS(*h, 0, Vector3f::zero, Quaternionf::identity(), c.parent);
        SetLocalTRS(*h, 1, Vector3f::zero, Quaternionf::identity(), c.child);
        EXPECT_EQ(GetWorldTransformType(*h, 1), c.world);
    }
}

TEST(TransformHierarchyTests, CopyWithLargerCapacityKeepsNodeOrderAndData)
{
    HierarchyPtr h = Build({kNone, 0, 1, 0});
    for (uint32_t i = 0; i < 4; ++i)
    {
        SetLocalTRS(*h, i, Vector3f(float(i), 0, 0), Quaternionf::identity(), Vector3f(1, 1, float(i + 1)));
        h->systemInterested[i] = 0x5;
        h->systemChanged[i] = i == 2 ? 0x4 : 0;
        h->hierarchySystemInterested[i] = 0x3;
    }
    HierarchyPtr copy(CopyHierarchyWithCapacity(*h, 10));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->capacity, 10u);
    EXPECT_EQ(NodeOrder(*copy), (std::vector<int32_t>{0, 1, 2, 3}));
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(copy->parentIndices[i], h->parentIndices[i]);
        EXPECT_EQ(copy->localTransforms[i].t.x, float(i));
        EXPECT_EQ(copy->transformType[i], h->transformType[i]);
        EXPECT_EQ(copy->systemChanged[i], h->systemChanged[i]);
        EXPECT_EQ(copy->hierarchySystemInterested[i], 3u);
    }
    EXPECT_EQ(copy->combinedSystemChanged, 0x4u);
    EXPECT_EQ(copy->combinedSystemInterest, 0x5u);
    ExpectConsistent(*copy);
    EXPECT_EQ(CopyHierarchyWithCapacity(*h, 3), nullptr);
}

TEST(TransformHierarchyTests, MaskedCopyKeepsOnlyKeptInterest)
{
    HierarchyPtr h = Build({kNone, 0});
    h->systemInterested[1] = 0xF;
    h->systemChanged[1] = 0x1;
    h->hierarchySystemInterested[1] = 0x7;
    HierarchyPtr target(CreateHierarchy(2, kMemTransform));
    CopySubtreeToNew(*h, 1, *target, 0x3, 0x2, 0x4, true);
    EXPECT_EQ(target->systemInterested[0], 0x3u);
    EXPECT_EQ(target->systemChanged[0], 0x3u); // interest & (extra | source changed)
    EXPECT_EQ(target->hierarchySystemInterested[0], 0x4u);
    EXPECT_EQ(target->parentIndices[0], kNone);
    EXPECT_EQ(target->deepChildCount[0], 1u);
}

TEST(TransformHierarchyTests, MovingWithinAHierarchyKeepsTheInvariants)
{
    // R(0): P(1) holding G(2) holding G1(3); Q(4).
    struct Case
    {
        const char* what;
        std::vector<uint32_t> parents;
        uint32_t node;
        uint32_t newParent;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        // The moving node is the last of its new parent's subtree: R's last node is G's last, inside the run.
        {"grandchild up to grandparent, last in subtree", {kNone, 0, 1, 2}, 2, 0, {0, 1, 2, 3}},
        {"grandchild up, sibling after", {kNone, 0, 1, 2, 0}, 2, 0, {0, 1, 4, 2, 3}},
        {"to a sibling", {kNone, 0, 1, 2, 0}, 1, 4, {0, 4, 1, 2, 3}},
        {"down into an earlier subtree", {kNone, 0, 1, 2, 0}, 4, 2, {0, 1, 2, 3, 4}},
        {"leaf to the root", {kNone, 0, 1, 1, 0}, 2, 0, {0, 1, 3, 4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HierarchyPtr h = Build(c.parents);
        MoveSubtreeWithinHierarchy(*h, c.node, c.newParent);
        EXPECT_EQ(h->parentIndices[c.node], c.newParent);
        EXPECT_EQ(NodeOrder(*h), c.order);
        ExpectConsistent(*h);
        EXPECT_EQ(GetLastNodeOfSubtree(*h, c.newParent), GetLastNodeOfSubtree(*h, c.node)) << "moved run ends its new parent's subtree";
    }
}

TEST(TransformHierarchyTests, MoveRunAfterReordersSiblings)
{
    // R(0): A(1) holding A1(2); B(3); C(4).
    HierarchyPtr h = Build({kNone, 0, 1, 0, 0});
    MoveRunAfter(*h, 4, 0); // C first
    EXPECT_EQ(NodeOrder(*h), (std::vector<int32_t>{0, 4, 1, 2, 3}));
    MoveRunAfter(*h, 1, 3); // A last
    EXPECT_EQ(NodeOrder(*h), (std::vector<int32_t>{0, 4, 3, 1, 2}));
    ExpectConsistent(*h);
}

TEST(TransformHierarchyTests, MovingToAnotherHierarchyUsesFreeSlotsAndFreesTheOld)
{
    HierarchyPtr source = Build({kNone, 0, 1, 1, 0});
    HierarchyPtr target = Build({kNone, 0}, 6);
    SetLocalTRS(*source, 2, Vector3f(7, 0, 0), Quaternionf::identity(), Vector3f::one);
    int32_t moved = MoveSubtreeToHierarchy(*source, 1, *target, 1);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(target->deepChildCount[0], 5u);
    EXPECT_EQ(target->deepChildCount[1], 4u);
    EXPECT_EQ(target->parentIndices[moved], 1u);
    EXPECT_EQ(target->deepChildCount[moved], 3u);
    int32_t firstChild = target->nextIndices[moved];
    EXPECT_EQ(target->parentIndices[firstChild], uint32_t(moved));
    EXPECT_EQ(target->localTransforms[firstChild].t.x, 7.0f);
    ExpectConsistent(*target);
    EXPECT_EQ(source->deepChildCount[0], 2u);
    EXPECT_EQ(NodeOrder(*source), (std::vector<int32_t>{0, 4}));
    ExpectConsistent(*source);

    // No room left for three more nodes: nothing is copied.
    HierarchyPtr other = Build({kNone, 0, 0});
    EXPECT_EQ(MoveSubtreeToHierarchy(*other, 0, *target, 0), -1);
    EXPECT_EQ(target->deepChildCount[0], 5u);
    ExpectConsistent(*target);
}

TEST(TransformHierarchyTests, DetachingASubtreeMakesAnExactHierarchy)
{
    HierarchyPtr h = Build({kNone, 0, 1, 0});
    HierarchyPtr detached(DetachSubtreeToNewHierarchy(*h, 1, kMemTransform));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->capacity, 2u);
    EXPECT_EQ(detached->firstFreeIndex, -1);
    EXPECT_EQ(detached->parentIndices[1], 0u);
    ExpectConsistent(*detached);
    EXPECT_EQ(NodeOrder(*h), (std::vector<int32_t>{0, 3}));
    ExpectConsistent(*h);
    EXPECT_EQ(DetachSubtreeToNewHierarchy(*h, 0, kMemTransform), nullptr);

    // The freed slots serve the next copy.
    HierarchyPtr more = Build({kNone, 0});
    int32_t first = -1, last = -1;
    ASSERT_TRUE(CopySubtreeToFree(*more, 0, *h, 0, 0, 0, false, first, last));
    EXPECT_TRUE((first == 1 || first == 2) && (last == 1 || last == 2) && first != last);
    EXPECT_EQ(h->firstFreeIndex, -1);
}
