#include "Runtime/BaseClasses/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"

using namespace gotest;

namespace
{
using Strings = std::vector<std::string>;

void HandleLayersChanged(Object* receiver, int32_t, MessageData&)
{
    Trace().push_back(std::string("layers ") + static_cast<Davor::Component*>(receiver)->GetName());
}
void HandleDidRemove(Object* receiver, int32_t, MessageData& data)
{
    Trace().push_back(std::string("removed ") + data.GetObject<Davor::Component>()->GetClassName() + " seen by " +
                      static_cast<Davor::Component*>(receiver)->GetClassName());
}

class GameObjectTest : public GameObjectFixture
{
protected:
    void RegisterTestHandlers() override
    {
        GetMessageHandler().RegisterHandler(TracingComponent::GetTypeStatic(), GameObject::kLayersChanged,
                                            &HandleLayersChanged, nullptr);
        GetMessageHandler().RegisterHandler(TracingComponent::GetTypeStatic(), GameObject::kDidRemoveComponent,
                                            &HandleDidRemove, Davor::Component::GetTypeStatic());
    }
};

TEST_F(GameObjectTest, NewGameObjectIsInactiveAndEmpty)
{
    GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->IsActive());
    EXPECT_EQ(go->GetComponentCount(), 0u);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(go->GetTag(), 0);
    EXPECT_STREQ(go->GetName(), "");
    EXPECT_FALSE(go->IsInActiveList());
    EXPECT_STREQ(GameObject::GetTypeStatic()->GetName(), "GameObject");
    EXPECT_EQ(GameObject::GetTypeStatic()->GetClassID(), 1);
    EXPECT_STREQ(Davor::Component::GetTypeStatic()->GetNamespace(), "Davor");
    EXPECT_STREQ(Davor::Component::GetTypeStatic()->GetName(), "Component");
}

TEST_F(GameObjectTest, ChildOfInactiveParentWaitsAndAwakesBeforeItsParent)
{
    GameObject& parent = MakeGameObject("parent", nullptr, false);
    AddComponent<TracingComponent>(parent);
    GameObject& child = MakeGameObject("child", &parent, false);
    AddComponent<TracingComponent>(child);
    Trace().clear();

    child.Activate();
    EXPECT_TRUE(child.IsSelfActive());
    EXPECT_FALSE(child.IsActive());
    EXPECT_TRUE(Trace().empty());

    parent.Activate();
    EXPECT_TRUE(child.IsActive());
    EXPECT_EQ(Trace(), (Strings{"awake child/TracingComponent 8", "awake parent/TracingComponent 8"}));
}

TEST_F(GameObjectTest, DeactivationRunsChildFirstWithTheModeAndOnlyOnChange)
{
    GameObject& root = MakeGameObject("root");
    AddComponent<TracingComponent>(root);
    GameObject& a = MakeGameObject("a", &root);
    AddComponent<TracingComponent>(a);
    GameObject& b = MakeGameObject("b", &root, false);
    AddComponent<TracingComponent>(b);
    Trace().clear();

    root.Deactivate(3);
    // b was already inactive in hierarchy: nothing changes for it.
    EXPECT_EQ(Trace(), (Strings{"deactivate a/TracingComponent 3", "deactivate root/TracingComponent 3"}));
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(a.IsInActiveList());
    EXPECT_TRUE(a.IsSelfActive());

    Trace().clear();
    root.Deactivate(0);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(GameObjectTest, SwitchingInsideThePassWorksForOthersAndIsRefusedForItself)
{
    GameObject& other = MakeGameObject("other");
    AddComponent<TracingComponent>(other);
    GameObject& go = MakeGameObject("go");
    TracingComponent& c = AddComponent<TracingComponent>(go);
    c.m_OnDeactivate = [&] {
        other.Deactivate(0);
        go.Activate();
    };
    Trace().clear();
    LogRecorder log;
    go.Deactivate(0);
    EXPECT_FALSE(other.IsActive());
    EXPECT_FALSE(go.IsActive());
    EXPECT_FALSE(go.IsInActiveList());
    EXPECT_EQ(log.messages, Strings{"GameObject is already being activated or deactivated."});
    EXPECT_EQ(go.GetActivationState(), 0);
    EXPECT_EQ(Trace(), (Strings{"deactivate go/TracingComponent 0", "deactivate other/TracingComponent 0"}));
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject& go = MakeGameObject("saved", nullptr, false);
    go.SetIsPersistent(true);
    go.Activate();
    EXPECT_TRUE(go.IsSelfActive());
    EXPECT_FALSE(go.IsActive());
    EXPECT_FALSE(go.IsInActiveList());
    go.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(go.IsInActiveList());
    // The plain ancestor walk ignores persistence.
    EXPECT_TRUE(go.IsSelfAndAncestorsActive());
}

TEST_F(GameObjectTest, ActivationIsRefusedWhileBeingDestroyed)
{
    GameObject& go = MakeGameObject("dying", nullptr, false);
    go.MarkBeingDestroyed();
    LogRecorder log;
    go.Activate();
    EXPECT_FALSE(go.IsSelfActive());
    EXPECT_EQ(log.messages, Strings{"GameObjects can not be made active when they are being destroyed."});
}

TEST_F(GameObjectTest, ReparentingUnderInactiveParentDeactivates)
{
    GameObject& inactive = MakeGameObject("inactive", nullptr, false);
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingComponent>(go);
    Trace().clear();
    TransformOf(go).SetParent(&TransformOf(inactive));
    EXPECT_FALSE(go.IsActive());
    EXPECT_FALSE(go.IsSelfAndAncestorsActive());
    EXPECT_EQ(Trace(), Strings{"deactivate go/TracingComponent 0"});
    inactive.Activate();
    EXPECT_TRUE(go.IsActive());
}

TEST_F(GameObjectTest, ActiveListsFollowActivityAndTag)
{
    GameObject& a = MakeGameObject("a");
    GameObject& b = MakeGameObject("b");
    GameObjectList& tagged = GameObject::GetActiveTaggedGameObjects();
    GameObjectList& untagged = GameObject::GetActiveUntaggedGameObjects();
    EXPECT_EQ(untagged.size_slow(), 2u);
    EXPECT_TRUE(tagged.empty());

    b.SetTag(5);
    EXPECT_EQ(tagged.size_slow(), 1u);
    EXPECT_EQ(tagged.front()->GetData(), &b);
    EXPECT_EQ(untagged.front()->GetData(), &a);

    b.Deactivate(0);
    EXPECT_TRUE(tagged.empty());
    a.SetTag(7); // an inactive-list member moves; an inactive object joins nothing
    EXPECT_EQ(tagged.size_slow(), 1u);
    b.Activate();
    EXPECT_EQ(tagged.size_slow(), 2u);
    EXPECT_TRUE(untagged.empty());
}

TEST_F(GameObjectTest, AttachingAwakesByActivityAndCopiesHideFlags)
{
    GameObject& active = MakeGameObject("on");
    GameObject& inactive = MakeGameObject("off", nullptr, false);
    active.SetHideFlags(4);
    Trace().clear();
    TracingComponent& c1 = AddComponent<TracingComponent>(active);
    TracingComponent& c2 = AddComponent<TracingComponent>(inactive);
    EXPECT_EQ(Trace(), (Strings{"awake on/TracingComponent 8", "awake off/TracingComponent 0"}));
    EXPECT_EQ(c1.GetHideFlags(), 4u);
    EXPECT_EQ(c2.GetHideFlags(), 0u);
    EXPECT_EQ(&c1.GetGameObject(), &active);
    active.SetHideFlags(1);
    EXPECT_EQ(c1.GetHideFlags(), 1u);
    EXPECT_EQ(TransformOf(active).GetHideFlags(), 1u);
}

TEST_F(GameObjectTest, ComponentListOperations)
{
    GameObject& go = MakeGameObject("go");
    TracingComponent& first = AddComponent<TracingComponent>(go);
    TracingBehaviour* behaviour =
        static_cast<TracingBehaviour*>(Object::CreateByType(TracingBehaviour::GetTypeStatic(), TracingBehaviour::GetTypeStatic()));
    go.InsertComponentFirst(*behaviour);
    TestTransform* raw = static_cast<TestTransform*>(Object::CreateByType(TestTransform::GetTypeStatic(), TestTransform::GetTypeStatic()));
    go.AppendComponentRaw(*raw);

    EXPECT_EQ(go.GetComponentCount(), 4u);
    EXPECT_EQ(go.GetComponentAtIndex(0), behaviour);
    EXPECT_EQ(go.GetComponentIndex(&first), 2);
    EXPECT_EQ(go.GetComponentIndex(nullptr), -1);
    EXPECT_EQ(go.GetComponentAtIndex(99), nullptr);
    EXPECT_EQ(raw->GetGameObjectPtr(), &go);

    // Type lookups: the first entry in the class's range, or of exactly the class.
    EXPECT_EQ(go.FindComponentOfType(Davor::Component::GetTypeStatic()), behaviour);
    EXPECT_EQ(go.FindComponentOfType(Behaviour::GetTypeStatic()), behaviour);
    EXPECT_EQ(go.FindComponentOfExactType(Behaviour::GetTypeStatic()), nullptr);
    EXPECT_EQ(go.FindComponentOfExactType(TestTransform::GetTypeStatic()), &TransformOf(go));
    EXPECT_EQ(go.QueryComponent<TracingComponent>(), &first);
    EXPECT_EQ(go.FindComponentOfType(GameObject::GetTypeStatic()), nullptr);
}

TEST_F(GameObjectTest, RemovingAComponentClearsItsOwnerAndTellsTheOthers)
{
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingComponent>(go);
    TracingComponent& leaving = AddComponent<TracingComponent>(go);
    leaving.m_Supported = 2;
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(go.GetSupportedMessages(), 2u);
    Trace().clear();

    go.RemoveComponentAtIndex(2);
    EXPECT_EQ(leaving.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go.GetComponentCount(), 2u);
    EXPECT_EQ(Trace(), Strings{"removed TracingComponent seen by TracingComponent"});
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    go.RemoveComponentAtIndex(7); // out of range: nothing
    EXPECT_EQ(go.GetComponentCount(), 2u);
    DeleteObjectImmediately(&leaving);
}

TEST_F(GameObjectTest, SupportedMaskIsTheOrOfComponentsAndChangesAreAnnounced)
{
    GameObject& go = MakeGameObject("go");
    auto make = [](uint32_t supported) {
        auto* c = static_cast<TracingComponent*>(
            Object::CreateByType(TracingComponent::GetTypeStatic(), TracingComponent::GetTypeStatic()));
        c->m_Supported = supported;
        return c;
    };
    TracingComponent& a = *make(1);
    go.AddComponentToList(a);
    TracingComponent& b = *make(4);
    go.AddComponentToList(b);
    TracingComponent& c = *make(1);
    go.AddComponentToList(c);
    EXPECT_EQ(go.GetSupportedMessages(), 5u);
    // Every change is announced to every component present; an unchanged mask is not.
    EXPECT_EQ(a.m_SeenMasks, (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(b.m_SeenMasks, (std::vector<uint32_t>{5}));
    EXPECT_TRUE(c.m_SeenMasks.empty());

    go.MarkBeingDestroyed();
    go.SetSupportedMessagesDirty();
    EXPECT_EQ(go.GetSupportedMessages(), 0u);
    EXPECT_EQ(a.m_SeenMasks.size(), 2u);
}

TEST_F(GameObjectTest, SetLayerRangeAndNotification)
{
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingComponent>(go);
    go.SetLayer(4);
    Trace().clear();
    {
        LogRecorder log;
        go.SetLayer(32);
        EXPECT_EQ(log.messages, Strings{"A game object can only be in one layer. The layer needs to be in the range [0...31]"});
        EXPECT_EQ(go.GetLayer(), 4u);
        EXPECT_TRUE(Trace().empty());
    }
    go.SetLayer(31);
    EXPECT_EQ(go.GetLayer(), 31u);
    EXPECT_EQ(go.GetLayerMask(), 0x80000000u);
    EXPECT_EQ(Trace(), Strings{"layers go"});
}

TEST_F(GameObjectTest, SendMessageReachesHandlersInOrderAndSurvivesRemovalDuringDelivery)
{
    GameObject& go = MakeGameObject("go");
    TracingComponent& first = AddComponent<TracingComponent>(go);
    TracingComponent& second = AddComponent<TracingComponent>(go);
    AddComponent<TracingComponent>(go);
    first.m_OnPing = [&](MessageData& data) {
        EXPECT_EQ(data.GetScalar<int32_t>(), 42);
        go.RemoveComponentAtIndex(static_cast<uint32_t>(go.GetComponentIndex(&second)));
    };
    Trace().clear();
    MessageData data;
    data.SetScalar<int32_t>(42, nullptr);
    go.SendMessage(kTestPing, data);
    // The transform does not handle the message; the removed component is not reached, the
    // two that stay hear of the removal.
    const std::string removed = "removed TracingComponent seen by TracingComponent";
    EXPECT_EQ(Trace(), (Strings{"ping go/TracingComponent", removed, removed, "ping go/TracingComponent"}));
    EXPECT_TRUE(go.WillHandleMessage(kTestPing));
    EXPECT_FALSE(go.WillHandleMessage(kTestScriptOnly));
    DeleteObjectImmediately(&second);
}

TEST_F(GameObjectTest, SendMessageDuringRestrictedCallsWarnsAndStillDelivers)
{
    GameObject& go = MakeGameObject("go");
    AddComponent<TracingComponent>(go);
    Trace().clear();
    const uint32_t saved = SetCallRestrictionFlags(GetCallRestrictionFlags() | kDisallowSendMessage);
    LogRecorder log;
    MessageData data;
    go.SendMessage(kTestPing, data);
    SetCallRestrictionFlags(saved);
    EXPECT_EQ(log.messages, Strings{"SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"});
    EXPECT_EQ(Trace(), Strings{"ping go/TracingComponent"});
}

TEST_F(GameObjectTest, ComponentDestroyedByAnEarlierAwakeIsNotAwoken)
{
    GameObject& go = MakeGameObject("go", nullptr, false);
    TracingComponent& killer = AddComponent<TracingComponent>(go);
    TracingComponent& victim = AddComponent<TracingComponent>(go);
    killer.m_OnAwake = [&] {
        if (go.GetComponentIndex(&victim) >= 0)
        {
            go.RemoveComponentAtIndex(static_cast<uint32_t>(go.GetComponentIndex(&victim)));
            DeleteObjectImmediately(&victim);
        }
    };
    Trace().clear();
    go.Activate();
    EXPECT_EQ(Trace(), (Strings{"awake go/TracingComponent 8", "removed TracingComponent seen by TracingComponent"}));
}

TEST_F(GameObjectTest, CopyStateForCloneAndReset)
{
    GameObject& source = MakeGameObject("source");
    source.SetLayer(9);
    source.SetTag(20000);
    GameObject& copy = MakeGameObject("", nullptr, false);
    copy.CopyStateForClone(source);
    EXPECT_EQ(copy.GetLayer(), 9u);
    EXPECT_EQ(copy.GetTag(), 20000);
    EXPECT_TRUE(copy.IsSelfActive());
    EXPECT_STREQ(copy.GetName(), "source");
    copy.AwakeAfterLoad(kAwakeCreatedAtRuntime);
    EXPECT_TRUE(copy.IsActive());
    EXPECT_TRUE(copy.IsInActiveList());
    copy.Reset();
    EXPECT_EQ(copy.GetLayer(), 0u);
    EXPECT_EQ(copy.GetTag(), 0);
    EXPECT_STREQ(copy.GetName(), "source");
}

class GameObjectConsistencyTest : public GameObjectTest
{
protected:
    GameObject& Loaded()
    {
        GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
        go->SetName("loaded");
        return *go;
    }
    template <typename T>
    T& Make()
    {
        return *static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
    }
};

TEST_F(GameObjectConsistencyTest, DuplicatesDeadEntriesAndForeignComponentsAreRemoved)
{
    GameObject& go = Loaded();
    GameObject& elsewhere = MakeGameObject("elsewhere");
    TracingComponent& a = Make<TracingComponent>();
    TracingComponent& b = Make<TracingComponent>();
    TracingComponent& foreign = AddComponent<TracingComponent>(elsewhere);
    TestTransform& transform = Make<TestTransform>();
    auto& list = go.GetComponentContainerInternal();
    list.push_back(ComponentPair::FromComponent(&a));
    list.push_back(ComponentPair::FromComponent(&a));
    list.push_back(ComponentPair{0, nullptr});
    list.push_back(ComponentPair::FromComponent(&foreign));
    list.push_back(ComponentPair::FromComponent(&transform));
    list.push_back(ComponentPair{0, &b}); // stale type index
    a.SetGameObjectInternal(&go);
    transform.SetGameObjectInternal(&go);

    LogRecorder log;
    go.CheckConsistency();
    EXPECT_EQ(log.messages,
              (Strings{"Object GameObject (named 'loaded') has multiple entries of the same TracingComponent component. Removing it!",
                       "Component could not be loaded when loading game object. Cleaning up!",
                       "Component (TracingComponent) added to multiple GameObjects! Removing it!",
                       "Component (TracingComponent) has a broken GameObject reference. Fixing!"}));
    ASSERT_EQ(go.GetComponentCount(), 3u);
    // The Transform moved to the front; the others kept their order.
    EXPECT_EQ(go.GetComponentAtIndex(0), &transform);
    EXPECT_EQ(go.GetComponentAtIndex(1), &a);
    EXPECT_EQ(go.GetComponentAtIndex(2), &b);
    EXPECT_EQ(go.GetComponentTypeIndexAtIndex(2), TracingComponent::GetTypeStatic()->GetRuntimeTypeIndex());
    EXPECT_EQ(b.GetGameObjectPtr(), &go);
    EXPECT_EQ(foreign.GetGameObjectPtr(), &elsewhere);
}

TEST_F(GameObjectConsistencyTest, ComponentRepairsAGameObjectThatDoesNotListIt)
{
    GameObject& go = MakeGameObject("go");
    TracingComponent& c = Make<TracingComponent>();
    c.SetGameObjectInternal(&go);
    LogRecorder log;
    c.CheckConsistency();
    EXPECT_EQ(log.messages, Strings{"CheckConsistency: GameObject does not reference component TracingComponent. Fixing."});
    EXPECT_EQ(go.GetComponentIndex(&c), 1);

    TracingComponent& detached = Make<TracingComponent>();
    detached.CheckConsistency(); // detached: left alone
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(GameObjectTest, ComponentNameFollowsItsGameObject)
{
    TracingComponent* c =
        static_cast<TracingComponent*>(Object::CreateByType(TracingComponent::GetTypeStatic(), TracingComponent::GetTypeStatic()));
    EXPECT_STREQ(c->GetName(), "TracingComponent");
    c->SetName("ignored");
    EXPECT_STREQ(c->GetName(), "TracingComponent");
    MessageData data;
    c->SendMessage(kTestPing, data); // detached: nothing
    c->SendMessageToComponent(kTestPing, data);
    EXPECT_EQ(Trace(), Strings{"ping -/TracingComponent"});

    GameObject& go = MakeGameObject("owner");
    go.AddComponentToList(*c);
    EXPECT_STREQ(c->GetName(), "owner");
    c->SetName("renamed");
    EXPECT_STREQ(go.GetName(), "renamed");
    EXPECT_TRUE(c->IsActive());

    LogRecorder log;
    c->SetEnabled(false);
    EXPECT_EQ(log.messages, Strings{"Component of class 'TracingComponent' does not support SetEnabled calls. Do not call SetEnabled on this class."});
    EXPECT_TRUE(c->GetEnabled());
    EXPECT_FALSE(c->HasEnabledFlag());
}
} // namespace
