#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/Tests/TransformTestFixture.h"

using namespace transformtest;

namespace
{
void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b) { EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f); }

Quaternionf AxisDegrees(const Vector3f& axis, float degrees) { return AxisAngleToQuaternion(axis, degrees * 3.14159265f / 180.0f); }

std::vector<std::string> Messages(std::initializer_list<const char*> list) { return std::vector<std::string>(list.begin(), list.end()); }
}

class TransformTests : public TransformFixture
{
};

TEST_F(TransformTests, NewTransformBuildsAOneNodeHierarchyWithHasChanged)
{
    Transform& t = Make("T");
    TransformAccess access = t.GetTransformAccess();
    ASSERT_NE(access.hierarchy, nullptr);
    EXPECT_EQ(access.index, 0u);
    EXPECT_EQ(access.hierarchy->capacity, 1u);
    EXPECT_EQ(access.hierarchy->firstFreeIndex, -1);
    EXPECT_TRUE(t.GetHasChanged());
    EXPECT_EQ(access.hierarchy->changeDispatchIndex, -1) << "hasChanged alone does not queue";
    t.SetHasChanged(false);
    EXPECT_FALSE(t.GetHasChanged());
    t.SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(t.GetHasChanged());
    EXPECT_EQ(access.hierarchy->changeDispatchIndex, -1);
    ExpectNear(t.GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(TransformTests, SameValueTwiceMarksAndQueuesOnce)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    TransformChangeSystemHandle system = dispatch.RegisterSystemForType("test", Transform::GetTypeStatic()->runtimeTypeIndex, 1, KindBit(ChangePosition));
    Transform& t = Make("T");
    dispatch.RecomputeInterest(*t.GetTransformAccess().hierarchy, 0, t.GetRuntimeTypeIndex(), nullptr, 0);
    t.SetLocalPosition(Vector3f(1, 0, 0));
    dynamic_array<TransformAccess> changed;
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 1u);
    t.SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(t.GetTransformAccess().hierarchy->changeDispatchIndex, -1);
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 0u);
    dispatch.UnregisterSystem(system);
}

TEST_F(TransformTests, ZeroRotationStoresIdentity)
{
    Transform& t = Make("T");
    t.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    Quaternionf q = t.GetLocalRotation();
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
}

TEST_F(TransformTests, ParentingToTheCurrentParentOrBelowItselfChangesNothing)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Transform& a1 = Make("A1", &a);
    EXPECT_TRUE(a.SetParent(&r));
    EXPECT_TRUE(Received().empty());
    EXPECT_FALSE(a.SetParent(&a1));
    EXPECT_FALSE(a.SetParent(&a));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(a.GetParent(), &r);
    EXPECT_EQ(a1.GetParent(), &a);
    ExpectStorageMatchesTree(r);
}

TEST_F(TransformTests, ReparentingAcrossHierarchiesMovesTheSubtreeAndSendsMessagesInOrder)
{
    Transform& r1 = Make("R1");
    Transform& a = Make("A", &r1);
    Make("A1", &a);
    Transform& r2 = Make("R2");
    Transform& b = Make("B");
    ASSERT_TRUE(b.SetParent(&r2, 0));
    r1.SetLocalPosition(Vector3f(10, 0, 0));
    a.SetLocalPosition(Vector3f(1, 0, 0));
    Vector3f world = a.GetPosition();
    ASSERT_EQ(r2.GetTransformAccess().hierarchy->capacity, 4u) << "two needed, doubled";
    // Full after one more node: two more need four, doubled to eight.
    Transform& c = Make("C", &r2);
    Received().clear();

    ASSERT_TRUE(a.SetParent(&r2, Transform::kWorldPositionStays));
    EXPECT_EQ(r2.GetChildCount(), 3u);
    EXPECT_EQ(&r2.GetChild(2), &a) << "the moved transform becomes the last child";
    EXPECT_EQ(r1.GetChildCount(), 0u);
    EXPECT_EQ(r2.GetTransformAccess().hierarchy->capacity, 10u) << "five needed, doubled";
    EXPECT_EQ(r1.GetTransformAccess().hierarchy->deepChildCount[0], 1u);
    ExpectNear(a.GetPosition(), world);
    ExpectStorageMatchesTree(r2);
    ExpectStorageMatchesTree(r1);
    EXPECT_EQ(&c.GetRoot(), &r2);
    EXPECT_EQ(Received(), Messages({"A:OnBeforeTransformParentChanged", "A1:OnBeforeTransformParentChanged", "A:OnTransformParentChanged",
                                    "A1:OnTransformParentChanged", "R1:OnTransformChildrenChanged", "R2:OnTransformChildrenChanged"}));
}

TEST_F(TransformTests, GrandchildMovedUpToItsGrandparentWhenItEndsTheSubtree)
{
    // R's last node is G1, inside the moving run of G.
    Transform& r = Make("R");
    Transform& p = Make("P", &r);
    Transform& g = Make("G", &p);
    Transform& g1 = Make("G1", &g);
    p.SetLocalPosition(Vector3f(0, 5, 0));
    g.SetLocalPosition(Vector3f(1, 0, 0));
    g1.SetLocalPosition(Vector3f(0, 0, 2));
    Vector3f world = g1.GetPosition();
    ASSERT_TRUE(g.SetParent(&r, Transform::kWorldPositionStays));
    ExpectStorageMatchesTree(r);
    EXPECT_EQ(r.GetTransformAccess().hierarchy->deepChildCount[0], 4u);
    ExpectNear(g1.GetPosition(), world);
    ExpectNear(g.GetLocalPosition(), Vector3f(1, 5, 0));
    // And back down again, then out to a root of its own.
    ASSERT_TRUE(g.SetParent(&p, Transform::kLocalPositionStays));
    ExpectStorageMatchesTree(r);
    ASSERT_TRUE(g.SetParent(nullptr, Transform::kWorldPositionStays));
    ExpectStorageMatchesTree(r);
    ExpectStorageMatchesTree(g);
    ExpectNear(g.GetLocalPosition(), Vector3f(1, 10, 0));
    EXPECT_EQ(g.GetTransformAccess().hierarchy->capacity, 2u);
}

TEST_F(TransformTests, WorldValuesStayWhenLeavingAScaledParent)
{
    Transform& parent = Make("P");
    Transform& child = Make("C", &parent);
    parent.SetLocalScale(Vector3f(2, 2, 2));
    parent.SetLocalRotation(AxisDegrees(Vector3f::yAxis, 30));
    parent.SetLocalPosition(Vector3f(1, 2, 3));
    child.SetLocalPosition(Vector3f(1, 1, 0));
    child.SetLocalRotation(AxisDegrees(Vector3f::xAxis, 20));
    Vector3f position = child.GetPosition();
    Quaternionf rotation = child.GetRotation();
    Vector3f scale = child.GetLossyScale();
    ASSERT_TRUE(child.SetParent(nullptr, Transform::kWorldPositionStays));
    ExpectNear(child.GetPosition(), position);
    ExpectSameRotation(child.GetRotation(), rotation);
    ExpectNear(child.GetLossyScale(), scale);
    ExpectNear(child.GetLocalScale(), Vector3f(2, 2, 2));
}

TEST_F(TransformTests, SiblingIndexMovesTheRunInNodeOrder)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Make("A1", &a);
    Transform& b = Make("B", &r);
    Transform& c = Make("C", &r);
    struct Case
    {
        Transform* moved;
        int32_t index;
        std::vector<Transform*> order;
    };
    const Case cases[] = {
        {&c, 0, {&c, &a, &b}}, {&c, -1, {&a, &b, &c}}, {&a, 1000, {&b, &c, &a}}, {&a, 1, {&b, &a, &c}}, {&b, 2, {&a, &c, &b}},
    };
    for (const Case& cs : cases)
    {
        Received().clear();
        cs.moved->SetSiblingIndex(cs.index);
        ASSERT_EQ(r.GetChildCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(&r.GetChild(i), cs.order[i]) << cs.moved->GetName() << " to " << cs.index;
        ExpectStorageMatchesTree(r);
        EXPECT_EQ(Received(), Messages({"R:OnTransformChildrenChanged"}));
    }
    Received().clear();
    b.SetSiblingIndex(2);
    EXPECT_TRUE(Received().empty()) << "already there";
    r.SetSiblingIndex(0);
    EXPECT_EQ(r.GetSiblingIndex(), 0);
    EXPECT_EQ(b.GetSiblingIndex(), 2);
}

TEST_F(TransformTests, RefusesWhileTheGameObjectOrNewParentIsBeingDestroyed)
{
    Transform& r = Make("R");
    Transform& a = Make("A");
    Transform& dying = Make("Dying");
    dying.GetGameObject().MarkBeingDestroyed();
    LogRecorder log;
    EXPECT_FALSE(a.SetParent(&dying));
    EXPECT_FALSE(dying.SetParent(&r));
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(dying.GetParent(), nullptr);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Cannot set the parent of the GameObject 'A' while its new parent 'Dying' is being destroyed",
                                                      "Cannot set the parent of the GameObject 'Dying' while it is being destroyed."}));
    EXPECT_TRUE(Received().empty());
}

TEST_F(TransformTests, RefusesWhileAParentIsBeingDeactivated)
{
    Transform& p = Make("P");
    Transform& c = Make("C", &p);
    Transform& other = Make("Other");
    p.GetGameObject().Activate();
    DeactivationHook& hook = Add<DeactivationHook>(p.GetGameObject());
    std::vector<bool> results;
    hook.onDeactivate = [&] {
        results.push_back(c.SetParent(&other));
        results.push_back(other.SetParent(&p));
    };
    LogRecorder log;
    p.GetGameObject().SetActive(false);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(c.GetParent(), &p);
    EXPECT_EQ(other.GetParent(), nullptr);
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"Cannot set the parent of the GameObject 'C' while activating or deactivating the parent GameObject 'P'.",
                                        "Cannot set the parent of the GameObject 'Other' while activating or deactivating the parent GameObject 'P'."}));
    hook.onDeactivate = nullptr;
}

TEST_F(TransformTests, TreeQueries)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Transform& a1 = Make("A1", &a);
    Transform& b = Make("B", &r);
    EXPECT_EQ(a1.GetDepth(), 2);
    EXPECT_EQ(r.GetDepth(), 0);
    EXPECT_TRUE(a1.IsChildOf(r));
    EXPECT_TRUE(a1.IsChildOf(a1));
    EXPECT_FALSE(a1.IsChildOf(b));
    EXPECT_EQ(&a1.GetRoot(), &r);
    EXPECT_EQ(b.GetSiblingIndex(), 1);
}

TEST_F(TransformTests, SettersMarkDescendantsAndWorldSettersConvertToParentSpace)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    r.SetLocalPosition(Vector3f(0, 0, 5));
    r.SetLocalRotation(AxisDegrees(Vector3f::yAxis, 90));
    r.SetLocalScale(Vector3f(2, 2, 2));
    a.SetLocalPosition(Vector3f(1, 0, 0));
    ExpectNear(a.GetPosition(), Vector3f(0, 0, 3));
    a.SetPosition(Vector3f(4, 4, 4));
    ExpectNear(a.GetPosition(), Vector3f(4, 4, 4));
    Quaternionf target = AxisDegrees(Vector3f::zAxis, 45);
    a.SetRotation(target);
    ExpectSameRotation(a.GetRotation(), target);
    a.SetPositionAndRotation(Vector3f(1, 2, 3), Quaternionf::identity());
    ExpectNear(a.GetPosition(), Vector3f(1, 2, 3));
    ExpectSameRotation(a.GetRotation(), Quaternionf::identity());
    a.SetPositionWithLocalOffset(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    ExpectNear(a.TransformPoint(Vector3f(1, 0, 0)), Vector3f(0, 0, 0));

    a.SetHasChanged(false);
    r.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_TRUE(a.GetHasChanged()) << "a parent's scale moves the child";
    a.SetLocalEulerAngles(Vector3f(0, 90, 0), OrderZXY);
    ExpectNear(a.GetLocalEulerAngles(OrderZXY), Vector3f(0, 90, 0), 1e-3f);
}

TEST_F(TransformTests, InterestFollowsComponentsOfRegisteredTypes)
{
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const TypeRecord* recorderType = MessageRecorder::GetTypeStatic();
    TransformChangeSystemHandle system = dispatch.RegisterSystemForType("recorders", recorderType->runtimeTypeIndex, 1, KindBit(ChangePosition));
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    go->SetName("G");
    m_Made.push_back(go);
    Transform& t = Add<Transform>(*go);
    EXPECT_FALSE(dispatch.IsSystemInterested(*t.GetTransformAccess().hierarchy, 0, system));
    MessageRecorder& recorder = Add<MessageRecorder>(*go);
    MessageData data(Davor::Component::GetTypeStatic(), &recorder);
    go->SendMessage(GameObject::kDidAddComponent, data);
    EXPECT_TRUE(dispatch.IsSystemInterested(*t.GetTransformAccess().hierarchy, 0, system));
    Davor::Component* added = go->GetComponentAtIndex(1);
    go->RemoveComponentAtIndex(1);
    Object::DeleteRegisteredObject(added);
    EXPECT_FALSE(dispatch.IsSystemInterested(*t.GetTransformAccess().hierarchy, 0, system));
    dispatch.UnregisterSystem(system);
}

namespace
{
std::vector<std::pair<uint32_t, std::string>> g_HierarchyCalls;
template <uint32_t Kind>
void RecordHierarchyChange(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        g_HierarchyCalls.emplace_back(Kind, accesses[i].hierarchy->mainThreadOnlyTransformPointers[accesses[i].index]->GetName());
}
}

TEST_F(TransformTests, StructureChangesReachHierarchySystems)
{
    TransformHierarchyChangeDispatch& dispatch = *GetTransformHierarchyChangeDispatch();
    const TypeRecord* type = Transform::GetTypeStatic();
    TransformHierarchyChangeSystemHandle parent =
        dispatch.RegisterSystemForType("parent", type->runtimeTypeIndex, type->descendantCount, HierarchyChangeParent, &RecordHierarchyChange<4>);
    TransformHierarchyChangeSystemHandle children =
        dispatch.RegisterSystemForType("children", type->runtimeTypeIndex, type->descendantCount, HierarchyChangeChildren, &RecordHierarchyChange<2>);
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    Transform& b = Make("B", &r);
    g_HierarchyCalls.clear();
    ASSERT_TRUE(b.SetParent(&a));
    EXPECT_EQ(g_HierarchyCalls, (std::vector<std::pair<uint32_t, std::string>>{{4, "B"}, {2, "R"}, {2, "A"}, {2, "R"}}));
    g_HierarchyCalls.clear();
    b.PrepareForDestroy(1);
    EXPECT_EQ(a.GetChildCount(), 0u);
    EXPECT_EQ(b.GetTransformAccessNoWait().hierarchy, nullptr);
    ExpectStorageMatchesTree(r);
    EXPECT_EQ(g_HierarchyCalls, (std::vector<std::pair<uint32_t, std::string>>{{2, "A"}, {2, "R"}}));
    dispatch.UnregisterSystem(parent);
    dispatch.UnregisterSystem(children);
}

TEST_F(TransformTests, DissolveAndRebuildKeepValues)
{
    Transform& r = Make("R");
    Transform& a = Make("A", &r);
    a.SetLocalPosition(Vector3f(3, 2, 1));
    DissolveHierarchy(r);
    EXPECT_EQ(a.GetTransformAccessNoWait().hierarchy, nullptr);
    ExpectNear(a.GetSerializedLocalPosition(), Vector3f(3, 2, 1));
    a.AwakeAfterLoad(kAwakeLoadedFromFile);
    ExpectStorageMatchesTree(r);
    ExpectNear(a.GetLocalPosition(), Vector3f(3, 2, 1));
    SetHierarchyCapacity(r, 7);
    EXPECT_EQ(r.GetTransformAccess().hierarchy->capacity, 7u);
    ExpectStorageMatchesTree(r);
}
