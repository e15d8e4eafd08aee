#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/Tests/CapturedLog.h"
#include "Runtime/Transform/TransformChangeMarking.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
const uint32_t kNone = kInvalidNodeIndex;

struct HierarchyDeleter
{
    void operator()(TransformHierarchy* h) const { DestroyHierarchy(h); }
};
using HierarchyPtr = std::unique_ptr<TransformHierarchy, HierarchyDeleter>;

// The dispatchers live for the fixture, as they do between start-up and shutdown; a hierarchy
// is every node interested in every registered system unless a test says otherwise.
class TransformChangeDispatchTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTransformChangeDispatch();
        InitializeTransformHierarchyChangeDispatch();
        m_Dispatch = GetTransformChangeDispatch();
    }
    void TearDown() override
    {
        m_Hierarchies.clear();
        CleanupTransformHierarchyChangeDispatch();
        CleanupTransformChangeDispatch();
    }

    TransformHierarchy& Build(const std::vector<uint32_t>& parents, uint64_t interest = ~uint64_t(0))
    {
        HierarchyPtr h(CreateHierarchy(uint32_t(parents.size()), kMemTransform));
        EXPECT_TRUE(FillHierarchyFromPreOrder(*h, parents.data(), uint32_t(parents.size())));
        for (uint32_t i = 0; i < parents.size(); ++i)
            h->systemInterested[i] = interest;
        h->combinedSystemInterest = interest;
        m_Hierarchies.push_back(std::move(h));
        return *m_Hierarchies.back();
    }

    TransformChangeDispatch* m_Dispatch = nullptr;
    std::vector<HierarchyPtr> m_Hierarchies;
};

}

TEST_F(TransformChangeDispatchTests, RegistrationTakesTheLowestFreeSlotAndRefusesThe65th)
{
    std::vector<TransformChangeSystemHandle> handles;
    for (int i = 0; i < 64; ++i)
        handles.push_back(m_Dispatch->RegisterSystem("system", KindBit(ChangePosition)));
    EXPECT_EQ(handles.front(), 0);
    EXPECT_EQ(handles.back(), 63);
    CapturedLog log;
    EXPECT_EQ(m_Dispatch->RegisterSystem("one too many", KindBit(ChangePosition)), -1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Only up to 64 systems are supported in TransformChangeDispatch");

    TransformChangeSystemHandle freed = handles[5];
    m_Dispatch->UnregisterSystem(freed);
    EXPECT_EQ(freed, -1);
    EXPECT_EQ(m_Dispatch->GetKindMask(ChangePosition) & (uint64_t(1) << 5), 0u);
    EXPECT_EQ(m_Dispatch->RegisterSystem("again", KindBit(ChangeRotation)), 5);
    EXPECT_EQ(m_Dispatch->GetSystemName(5), "again");
    TransformChangeSystemHandle none = -1;
    m_Dispatch->UnregisterSystem(none);
    EXPECT_EQ(none, -1);
}

TEST_F(TransformChangeDispatchTests, KindMasksAndTypeInterestFollowRegistration)
{
    TransformChangeSystemHandle a = m_Dispatch->RegisterSystem("a", KindBit(ChangePosition) | KindBit(ChangeScale) | (1u << 12));
    TransformChangeSystemHandle b = m_Dispatch->RegisterSystemForType("b", 10, 3, KindBit(ChangeRotation));
    EXPECT_EQ(m_Dispatch->GetInterestMask(KindBit(ChangePosition)), 1u << a);
    EXPECT_EQ(m_Dispatch->GetInterestMask(KindBit(ChangeRotation) | KindBit(ChangeScale)), (1u << a) | (1u << b));
    EXPECT_EQ(m_Dispatch->GetTypeInterest(9), 0u);
    EXPECT_EQ(m_Dispatch->GetTypeInterest(12), 1u << b);

    TransformHierarchy& h = Build({kNone, 0}, 0);
    h.systemInterested[1] = 1u << a;
    m_Dispatch->AddInterestForComponentType(h, 1, 11);
    EXPECT_EQ(h.systemInterested[1], (1u << a) | (1u << b));
    // Recomputing keeps explicit interest and drops type-following interest no component asks for.
    h.systemChanged[1] = (1u << a) | (1u << b);
    RuntimeTypeIndex others[] = {3};
    m_Dispatch->RemoveInterestForComponentType(h, 1, 12, 2, others, 1);
    EXPECT_EQ(h.systemInterested[1], 1u << a);
    EXPECT_EQ(h.systemChanged[1], 1u << a);

    m_Dispatch->UnregisterSystem(b);
    EXPECT_EQ(m_Dispatch->GetTypeInterest(12), 0u);
}

TEST_F(TransformChangeDispatchTests, SettersMarkTheKindsOnNodeAndDescendants)
{
    TransformChangeSystemHandle own = m_Dispatch->RegisterSystem("own", KindBit(ChangeOwnValue));
    TransformChangeSystemHandle pos = m_Dispatch->RegisterSystem("pos", KindBit(ChangePosition));
    TransformChangeSystemHandle rot = m_Dispatch->RegisterSystem("rot", KindBit(ChangeRotation));
    TransformChangeSystemHandle scl = m_Dispatch->RegisterSystem("scale", KindBit(ChangeScale));
    const uint64_t O = 1u << own, P = 1u << pos, R = 1u << rot, S = 1u << scl;
    struct Case
    {
        const char* what;
        int setter;
        uint64_t node;
        uint64_t descendants;
    };
    const Case cases[] = {
        {"position", 0, O | P, P},
        {"rotation", 1, O | R, P | R},
        {"scale", 2, O | S, P | R | S},
        {"position and rotation", 3, O | P | R, P | R},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TransformHierarchy& h = Build({kNone, 0, 1, 0});
        bool changed = false;
        switch (c.setter)
        {
            case 0: changed = SetLocalPositionMarked(h, 1, Vector3f(1, 2, 3)); break;
            case 1: changed = SetLocalRotationMarked(h, 1, Quaternionf(0, 1, 0, 1)); break;
            case 2: changed = SetLocalScaleMarked(h, 1, Vector3f(2, 2, 2)); break;
            case 3: changed = SetLocalPositionAndRotationMarked(h, 1, Vector3f(1, 0, 0), Quaternionf(0, 0, 1, 0)); break;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(h.systemChanged[0], 0u);
        EXPECT_EQ(h.systemChanged[1], c.node);
        EXPECT_EQ(h.systemChanged[2], c.descendants);
        EXPECT_EQ(h.systemChanged[3], 0u) << "a sibling is not marked";
        EXPECT_EQ(h.combinedSystemChanged, c.node | c.descendants);
    }
}

TEST_F(TransformChangeDispatchTests, EqualValuesMarkNothingAndRotationsAreNormalised)
{
    m_Dispatch->RegisterSystem("pos", KindBit(ChangePosition) | KindBit(ChangeRotation));
    TransformHierarchy& h = Build({kNone});
    EXPECT_TRUE(SetLocalPositionMarked(h, 0, Vector3f(1, 2, 3)));
    h.systemChanged[0] = 0;
    EXPECT_FALSE(SetLocalPositionMarked(h, 0, Vector3f(1, 2, 3)));
    EXPECT_EQ(h.systemChanged[0], 0u);

    struct Case
    {
        Quaternionf in;
        Quaternionf stored;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{1e-16f, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SetLocalRotationMarked(h, 0, c.in);
        const Quaternionf& q = h.localTransforms[0].q;
        EXPECT_NEAR(q.x, c.stored.x, 1e-7f);
        EXPECT_NEAR(q.y, c.stored.y, 1e-7f);
        EXPECT_NEAR(q.z, c.stored.z, 1e-7f);
        EXPECT_NEAR(q.w, c.stored.w, 1e-7f);
    }
    // Excluded systems are left out; extra systems reach the node and the descendants.
    TransformChangeSystemHandle extra = m_Dispatch->RegisterSystem("extra", 0);
    TransformHierarchy& tree = Build({kNone, 0});
    const uint64_t posBit = m_Dispatch->GetKindMask(ChangePosition);
    EXPECT_TRUE(SetLocalPositionMarked(tree, 0, Vector3f(5, 0, 0), posBit, uint64_t(1) << extra));
    EXPECT_EQ(tree.systemChanged[0], uint64_t(1) << extra);
    EXPECT_EQ(tree.systemChanged[1], uint64_t(1) << extra);
}

TEST_F(TransformChangeDispatchTests, QueueingSkipsHierarchiesWithOnlyTheExcludedSystem)
{
    TransformChangeSystemHandle hasChanged = m_Dispatch->RegisterSystem("gHasChangedDeprecatedSystem", 7);
    m_Dispatch->SetExcludedSystem(hasChanged);
    TransformChangeSystemHandle other = m_Dispatch->RegisterSystem("other", 0);
    TransformHierarchy& h = Build({kNone});
    SetChangedBits(h, 0, uint64_t(1) << hasChanged, true);
    m_Dispatch->QueueChangedHierarchy(h);
    EXPECT_EQ(h.changeDispatchIndex, -1);
    EXPECT_TRUE(m_Dispatch->GetQueue().empty());

    SetChangedBits(h, 0, uint64_t(1) << other, true);
    m_Dispatch->QueueChangedHierarchy(h);
    m_Dispatch->QueueChangedHierarchy(h);
    EXPECT_EQ(h.changeDispatchIndex, 0);
    EXPECT_EQ(m_Dispatch->GetQueue().size(), 1u);

    // Collecting the other system's change leaves only the excluded one: the hierarchy leaves the queue.
    dynamic_array<TransformAccess> out;
    EXPECT_EQ(m_Dispatch->GetChangedTransforms(other, out), 1u);
    EXPECT_EQ(h.changeDispatchIndex, -1);
    EXPECT_TRUE(m_Dispatch->GetQueue().empty());
    EXPECT_NE(h.systemChanged[0] & (uint64_t(1) << hasChanged), 0u) << "the per-node flag stays";
}

TEST_F(TransformChangeDispatchTests, CollectingOneSystemLeavesTheOthers)
{
    TransformChangeSystemHandle a = m_Dispatch->RegisterSystem("a", KindBit(ChangePosition));
    TransformChangeSystemHandle b = m_Dispatch->RegisterSystem("b", KindBit(ChangePosition));
    TransformHierarchy& h = Build({kNone, 0, 0});
    SetLocalPositionMarked(h, 1, Vector3f(1, 0, 0));
    m_Dispatch->QueueChangedHierarchy(h);

    dynamic_array<TransformAccess> out;
    dynamic_array<uint64_t> masks;
    EXPECT_EQ(m_Dispatch->GetChangedTransforms(a, out, masks), 1u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (TransformAccess{&h, 1}));
    EXPECT_EQ(masks[0], uint64_t(1) << a);
    EXPECT_EQ(h.changeDispatchIndex, 0) << "still queued for b";
    EXPECT_EQ(m_Dispatch->GetChangedTransforms(a, out), 0u) << "collected once";
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(m_Dispatch->AnyTransformChanged(uint64_t(1) << b));
    EXPECT_FALSE(m_Dispatch->AnyTransformChanged(uint64_t(1) << b));
    EXPECT_TRUE(m_Dispatch->GetQueue().empty());
}

TEST_F(TransformChangeDispatchTests, UnqueueMovesTheLastIntoTheGap)
{
    m_Dispatch->RegisterSystem("a", KindBit(ChangePosition));
    TransformHierarchy* hs[3];
    for (TransformHierarchy*& h : hs)
    {
        h = &Build({kNone});
        SetLocalPositionMarked(*h, 0, Vector3f(1, 0, 0));
        m_Dispatch->QueueChangedHierarchy(*h);
    }
    m_Dispatch->UnqueueHierarchy(*hs[0]);
    EXPECT_EQ(hs[0]->changeDispatchIndex, -1);
    EXPECT_EQ(hs[2]->changeDispatchIndex, 0);
    EXPECT_EQ(m_Dispatch->GetQueue()[0], hs[2]);
    EXPECT_EQ(m_Dispatch->GetQueue().size(), 2u);
    m_Dispatch->UnqueueHierarchy(*hs[0]);
    EXPECT_EQ(m_Dispatch->GetQueue().size(), 2u);
}

TEST_F(TransformChangeDispatchTests, ParallelCollectionOverManyHierarchiesFindsEveryChangeOnce)
{
    CreateMainJobQueue("Job", "Worker", 3);
    TransformChangeSystemHandle a = m_Dispatch->RegisterSystem("a", KindBit(ChangePosition));
    TransformChangeSystemHandle b = m_Dispatch->RegisterSystem("b", KindBit(ChangeRotation));
    const uint64_t A = uint64_t(1) << a, B = uint64_t(1) << b;
    uint32_t expected = 0;
    std::vector<TransformHierarchy*> withB;
    for (int i = 0; i < 100; ++i)
    {
        // Forty nodes each, so that some hierarchies deliver more than one batch of 32.
        std::vector<uint32_t> parents(40, 0);
        parents[0] = kNone;
        TransformHierarchy& h = Build(parents);
        for (uint32_t n = 0; n < 40; n += 1 + i % 3)
        {
            SetChangedBits(h, n, A, true);
            ++expected;
        }
        if (i % 4 == 0)
        {
            SetChangedBits(h, 1, B, true);
            withB.push_back(&h);
        }
        m_Dispatch->QueueChangedHierarchy(h);
    }
    EXPECT_EQ(m_Dispatch->CountChangedUpperBound(A), 4000u);
    dynamic_array<TransformAccess> out;
    EXPECT_EQ(m_Dispatch->GetChangedTransforms(a, out), expected);
    std::vector<std::pair<TransformHierarchy*, uint32_t>> seen;
    for (const TransformAccess& access : out)
        seen.emplace_back(access.hierarchy, access.index);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "no transform reported twice";

    // The queue keeps exactly the hierarchies with b's changes, positions renumbered.
    const dynamic_array<TransformHierarchy*>& queue = m_Dispatch->GetQueue();
    ASSERT_EQ(queue.size(), withB.size());
    for (uint32_t i = 0; i < queue.size(); ++i)
    {
        EXPECT_EQ(queue[i]->changeDispatchIndex, int32_t(i));
        EXPECT_NE(std::find(withB.begin(), withB.end(), queue[i]), withB.end());
    }
    EXPECT_EQ(m_Dispatch->GetChangedTransforms(b, out), withB.size());
    EXPECT_TRUE(queue.empty());
    m_Hierarchies.clear();
    DestroyMainJobQueue();
}

TEST_F(TransformChangeDispatchTests, CompletionRunsAlsoWhenNothingIsQueued)
{
    int calls = 0;
    m_Dispatch->ForEachChangedTransform(
        1, [](void*, uint32_t, const TransformAccess*, const uint64_t*, uint32_t) { FAIL(); }, &calls,
        [](void* user) { ++*static_cast<int*>(user); });
    EXPECT_EQ(calls, 1);
}

TEST_F(TransformChangeDispatchTests, FencesAndRangesOverHierarchyPointers)
{
    TransformHierarchy& h1 = Build({kNone});
    TransformHierarchy& h2 = Build({kNone});
    JobGroup* g = reinterpret_cast<JobGroup*>(0x1000);
    h1.fence = JobFence(g, 1);
    h2.fence = JobFence(g, 2);
    TransformHierarchy* list[] = {&h1, &h1, nullptr, &h2, &h2};
    JobFence fences[5];
    // h1 appears twice: its fence was cleared on the first sight, so it is copied once.
    EXPECT_EQ(GatherHierarchyFences(list, 5, fences), 2u);
    EXPECT_EQ(fences[0], JobFence(g, 1));
    EXPECT_EQ(fences[1], JobFence(g, 2));
    EXPECT_TRUE(h1.fence.IsNull());
    EXPECT_TRUE(h2.fence.IsNull());

    TransformHierarchy* a = &h1;
    TransformHierarchy* b = &h2;
    TransformHierarchy* runs[] = {nullptr, a, a, a, a, b, a};
    HierarchyRange ranges[8];
    uint32_t count = SplitRangesByHierarchy(runs, 7, 3, ranges);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ranges[0].start, 1u);
    EXPECT_EQ(ranges[0].length, 4u); // three wanted, then on to the end of a's run
    EXPECT_EQ(ranges[1].start, 5u);
    EXPECT_EQ(ranges[1].length, 2u);
    EXPECT_EQ(ranges[1].rangeCount, 2u);
    TransformHierarchy* nulls[] = {nullptr, nullptr};
    EXPECT_EQ(SplitRangesByHierarchy(nulls, 2, 3, ranges), 0u);
}

namespace
{
std::vector<std::vector<uint32_t>> g_Calls;
void RecordCall(const TransformAccess* accesses, uint32_t count)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(accesses[i].index);
    g_Calls.push_back(nodes);
}
}

TEST_F(TransformChangeDispatchTests, HierarchyChangesReachInterestedNodes)
{
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    TransformHierarchyChangeSystemHandle parent = dispatch.RegisterSystem("parent", HierarchyChangeParent, RecordCall);
    TransformHierarchyChangeSystemHandle moved = dispatch.RegisterSystem("moved", HierarchyChangeNodeMoved, RecordCall);
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(moved, 1);
    TransformHierarchy& h = Build({kNone, 0, 1, 0});
    for (uint32_t n : {0u, 2u, 3u})
        dispatch.SetSystemInterested(h, n, parent, true);
    dispatch.SetSystemInterested(h, 2, moved, true);
    EXPECT_TRUE(dispatch.IsSystemInterested(h, 2, moved));
    EXPECT_FALSE(dispatch.IsSystemInterested(h, 1, moved));

    g_Calls.clear();
    dispatch.DispatchToSubtree(h, 1, HierarchyChangeParent | HierarchyChangeNodeMoved);
    EXPECT_EQ(g_Calls, (std::vector<std::vector<uint32_t>>{{2}, {2}}));
    g_Calls.clear();
    dispatch.DispatchToAncestors(h, 2, HierarchyChangeParent);
    EXPECT_EQ(g_Calls, (std::vector<std::vector<uint32_t>>{{2, 0}}));
    g_Calls.clear();
    dispatch.DispatchToAncestors(h, -1, HierarchyChangeParent);
    dispatch.DispatchToNode(h, 1, HierarchyChangeParent);
    dispatch.DispatchToSubtree(h, 0, HierarchyChangeDestroyed);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(TransformChangeDispatchTests, LargeSubtreeGoesOutInOneCallPerSystem)
{
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    TransformHierarchyChangeSystemHandle a = dispatch.RegisterSystemForType("a", 5, 1, HierarchyChangeParent, RecordCall);
    TransformHierarchyChangeSystemHandle b = dispatch.RegisterSystem("b", HierarchyChangeParent, RecordCall);
    std::vector<uint32_t> parents(201, 0);
    parents[0] = kNone;
    TransformHierarchy& h = Build(parents);
    for (uint32_t n = 0; n < 201; ++n)
    {
        dispatch.RecomputeInterest(h, n, 5, nullptr, 0);
        dispatch.SetSystemInterested(h, n, b, n % 2 == 0);
    }
    EXPECT_TRUE(dispatch.IsSystemInterested(h, 7, a));
    g_Calls.clear();
    dispatch.DispatchToSubtree(h, 0, HierarchyChangeParent);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].size(), 201u);
    EXPECT_EQ(g_Calls[1].size(), 101u);
    EXPECT_EQ(g_Calls[0][200], 200u);

    dispatch.UnregisterSystem(a);
    EXPECT_EQ(dispatch.GetTypeInterest(5), 0u);
    EXPECT_EQ(dispatch.RegisterSystem("reuse", HierarchyChangeChildren, RecordCall), 0);
}

TEST_F(TransformChangeDispatchTests, The32ndHierarchyChangeSystemIsRefused)
{
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(dispatch.RegisterSystem("s", HierarchyChangeChildren, RecordCall), i);
    CapturedLog log;
    EXPECT_EQ(dispatch.RegisterSystem("s", HierarchyChangeChildren, RecordCall), -1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "TransformHierarchyChangeDispatch only supports up to 31 systems");
}

TEST_F(TransformChangeDispatchTests, NewHierarchiesCopyTheKindMasks)
{
    TransformChangeSystemHandle own = m_Dispatch->RegisterSystem("own", KindBit(ChangeOwnValue) | KindBit(ChangeScale));
    TransformHierarchy& h = Build({kNone});
    EXPECT_EQ(h.cachedKindMasks[kCachedOwnValueMask], uint64_t(1) << own);
    EXPECT_EQ(h.cachedKindMasks[kCachedScaleMask], uint64_t(1) << own);
    EXPECT_EQ(h.cachedKindMasks[kCachedPositionMask], 0u);
    TransformChangeSystemHandle later = m_Dispatch->RegisterSystem("later", KindBit(ChangePosition));
    m_Dispatch->SetSystemInterested(h, 0, later, true);
    EXPECT_EQ(h.cachedKindMasks[kCachedPositionMask], uint64_t(1) << later);
    EXPECT_TRUE(m_Dispatch->IsSystemInterested(h, 0, later));
    SetChangedBits(h, 0, uint64_t(1) << later, true);
    m_Dispatch->SetSystemInterested(h, 0, later, false);
    EXPECT_EQ(h.systemChanged[0] & (uint64_t(1) << later), 0u);
}
