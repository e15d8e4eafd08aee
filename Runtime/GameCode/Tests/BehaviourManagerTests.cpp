#include "Runtime/GameCode/BehaviourManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"

using namespace gotest;

namespace
{
using Strings = std::vector<std::string>;

class BehaviourTest : public GameObjectFixture
{
protected:
    TracingBehaviour& AddBehaviour(GameObject& go, bool enabled = true, int32_t order = 0)
    {
        auto* b = static_cast<TracingBehaviour*>(
            Object::CreateByType(TracingBehaviour::GetTypeStatic(), TracingBehaviour::GetTypeStatic()));
        b->m_ExecutionOrder = order;
        go.AddComponentToList(*b);
        b->SetEnabled(enabled);
        return *b;
    }
    Strings RunUpdate()
    {
        Trace().clear();
        GetBehaviourManager().Update();
        return Trace();
    }
};

TEST_F(BehaviourTest, MembershipFollowsEnabledAndActive)
{
    GameObject& go = MakeGameObject("go", nullptr, false);
    TracingBehaviour& b = AddBehaviour(go);
    EXPECT_TRUE(b.GetEnabled());
    EXPECT_TRUE(b.HasEnabledFlag());
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_TRUE(RunUpdate().empty());

    go.Activate();
    EXPECT_TRUE(b.IsAddedToManager());
    EXPECT_EQ(RunUpdate(), Strings{"update go/TracingBehaviour"});

    go.Deactivate(0);
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_TRUE(RunUpdate().empty());
    EXPECT_EQ(b.m_AddCalls, 1);
    EXPECT_EQ(b.m_RemoveCalls, 1);
}

TEST_F(BehaviourTest, SettingTheCurrentValueDoesNotTouchTheLists)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& b = AddBehaviour(go);
    ASSERT_EQ(b.m_AddCalls, 1);
    b.SetEnabled(true);
    EXPECT_EQ(b.m_AddCalls, 1);
    b.SetEnabled(false);
    b.SetEnabled(false);
    EXPECT_EQ(b.m_RemoveCalls, 1);
    EXPECT_FALSE(b.IsAddedToManager());

    // A detached behaviour never joins.
    auto* detached = static_cast<TracingBehaviour*>(
        Object::CreateByType(TracingBehaviour::GetTypeStatic(), TracingBehaviour::GetTypeStatic()));
    detached->SetEnabled(true);
    EXPECT_FALSE(detached->IsAddedToManager());
    EXPECT_EQ(detached->m_AddCalls, 0);
}

TEST_F(BehaviourTest, ExecutionOrderGroupsRunLowestFirstThenInAddOrder)
{
    GameObject& go = MakeGameObject("go");
    const int32_t orders[] = {5, -10, 0, -10};
    std::vector<TracingBehaviour*> members;
    for (int32_t order : orders)
        members.push_back(&AddBehaviour(go, true, order));
    Strings seen;
    for (size_t i = 0; i < members.size(); ++i)
        members[i]->m_OnUpdate = [&seen, i] { seen.push_back(std::to_string(i)); };
    RunUpdate();
    EXPECT_EQ(seen, (Strings{"1", "3", "2", "0"}));
    seen.clear();
    RunUpdate();
    EXPECT_EQ(seen, (Strings{"1", "3", "2", "0"}));
}

TEST_F(BehaviourTest, ChangesDuringAPhase)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& a = AddBehaviour(go);
    TracingBehaviour& b = AddBehaviour(go);
    TracingBehaviour& c = AddBehaviour(go);
    GameObject& late = MakeGameObject("late", nullptr, false);
    TracingBehaviour& joiner = AddBehaviour(late);
    Strings seen;
    a.m_OnUpdate = [&] {
        seen.push_back("a");
        // Disable and re-enable self: back in the pending list, so not again this phase.
        a.SetEnabled(false);
        a.SetEnabled(true);
        // Remove a member that has not run yet, and add a new one.
        c.SetEnabled(false);
        late.Activate();
    };
    b.m_OnUpdate = [&] { seen.push_back("b"); };
    c.m_OnUpdate = [&] { seen.push_back("c"); };
    joiner.m_OnUpdate = [&] { seen.push_back("joiner"); };

    RunUpdate();
    EXPECT_EQ(seen, (Strings{"a", "b"}));
    seen.clear();
    a.m_OnUpdate = [&] { seen.push_back("a"); };
    RunUpdate();
    // Pending members join at the end of their order's list.
    EXPECT_EQ(seen, (Strings{"b", "a", "joiner"}));
}

TEST_F(BehaviourTest, MemberMayDestroyItselfDuringItsUpdate)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& a = AddBehaviour(go);
    TracingBehaviour& b = AddBehaviour(go);
    Strings seen;
    a.m_OnUpdate = [&] {
        seen.push_back("a");
        a.Deactivate(0);
        go.RemoveComponentAtIndex(static_cast<uint32_t>(go.GetComponentIndex(&a)));
        DeleteObjectImmediately(&a);
    };
    b.m_OnUpdate = [&] { seen.push_back("b"); };
    RunUpdate();
    RunUpdate();
    EXPECT_EQ(seen, (Strings{"a", "b", "b"}));
}

TEST_F(BehaviourTest, EachManagerCallsItsPhase)
{
    GameObject& go = MakeGameObject("go");
    AddBehaviour(go);
    Trace().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_EQ(Trace(), (Strings{"fixed go/TracingBehaviour", "late go/TracingBehaviour", "update go/TracingBehaviour"}));
}

TEST_F(BehaviourTest, AwakeJoinsOnlyWhenActive)
{
    GameObject& go = MakeGameObject("go");
    TracingBehaviour& b = AddBehaviour(go, false);
    EXPECT_FALSE(b.IsAddedToManager());
    b.SetEnabled(true);
    EXPECT_TRUE(b.IsAddedToManager());
    b.Deactivate(0);
    EXPECT_FALSE(b.IsAddedToManager());
    b.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(b.IsAddedToManager());
    EXPECT_EQ(b.m_AddCalls, 2);
}

TEST(BehaviourListTest, ManagerWithoutMembersOnlyMerges)
{
    BehaviourManager manager;
    manager.Update();
    BehaviourListNode node(nullptr);
    manager.AddBehaviour(node, 3);
    manager.RemoveBehaviour(node);
    manager.RemoveBehaviour(node); // in no list: nothing
    EXPECT_FALSE(node.IsInList());
    manager.Update();
}
} // namespace
