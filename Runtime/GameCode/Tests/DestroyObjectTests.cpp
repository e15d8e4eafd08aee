#include "Runtime/GameCode/DestroyObject.h"

#include <gtest/gtest.h>

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/Tests/LifecycleTestFixture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"

using namespace lifecycletest;

namespace
{
using Lines = std::vector<std::string>;

Lines Only(const char* prefix)
{
    Lines out;
    for (const std::string& line : Trace())
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

bool Alive(InstanceID id)
{
    return Object::FindRegisteredObject(id) != nullptr;
}

class DestroyObjectTest : public LifecycleFixture
{
};

TEST_F(DestroyObjectTest, GameObjectGoesWithItsSubtreeChildrenFirstComponentsBeforeTheirGameObject)
{
    GameObject& root = Make("root");
    Add<Traced>(root);
    GameObject& a = Make("a", &root);
    Add<Traced>(a);
    GameObject& b = Make("b", &root);
    Add<Traced>(b);
    GameObject& c = Make("c", &b);
    Add<Traced>(c);
    const InstanceID ids[] = {root.GetInstanceID(), a.GetInstanceID(), b.GetInstanceID(), c.GetInstanceID()};
    Trace().clear();

    EXPECT_TRUE(DestroyObjectChecked(&root, false));
    for (InstanceID id : ids)
        EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Only("deactivate").size(), 4u);
    EXPECT_EQ(Only("willremove"), (Lines{"willremove root/Traced", "willremove a/Traced", "willremove b/Traced", "willremove c/Traced"}));
    EXPECT_EQ(Only("destroyed"), (Lines{"destroyed a/Traced", "destroyed c/Traced", "destroyed b/Traced", "destroyed root/Traced"}));
}

TEST_F(DestroyObjectTest, DestroyedChildLeavesItsParent)
{
    GameObject& root = Make("root");
    GameObject& child = Make("child", &root);
    Make("other", &root);
    EXPECT_TRUE(DestroyObjectChecked(&child, false));
    ASSERT_EQ(TransformOf(root).GetChildCount(), 1u);
    EXPECT_STREQ(TransformOf(root).GetChild(0).GetName(), "other");
}

TEST_F(DestroyObjectTest, ManyObjectsSpanSeveralBatches)
{
    GameObject& root = Make("root");
    std::vector<InstanceID> ids;
    for (int i = 0; i < 150; ++i)
    {
        GameObject& child = Make("child", &root);
        Add<Traced>(child);
        ids.push_back(child.GetInstanceID());
    }
    EXPECT_TRUE(DestroyObjectChecked(&root, false));
    for (InstanceID id : ids)
        EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Only("destroyed").size(), 150u);
}

TEST_F(DestroyObjectTest, ComponentIsDeactivatedToldAndRemovedBeforeDeletion)
{
    GameObject& go = Make("go");
    Traced& traced = Add<Traced>(go);
    Trace().clear();
    EXPECT_TRUE(DestroyObjectChecked(&traced, false));
    EXPECT_EQ(Trace(), (Lines{"deactivate go/Traced 1", "willremove go/Traced", "destroyed Traced/Traced"}));
    EXPECT_EQ(go.GetComponentCount(), 1u);
}

TEST_F(DestroyObjectTest, ComponentThatDestroysItselfWhileBeingDestroyedIsDeletedOnce)
{
    GameObject& go = Make("go");
    Traced& inDeactivate = Add<Traced>(go);
    inDeactivate.m_OnDeactivate = [&] { DestroyObjectUnchecked(&inDeactivate); };
    Traced& inWillRemove = Add<Traced>(go);
    inWillRemove.m_OnWillRemove = [&] {
        inWillRemove.m_OnWillRemove = nullptr;
        DestroyObjectUnchecked(&inWillRemove);
    };
    inDeactivate.m_OnDeactivate = [&] {
        inDeactivate.m_OnDeactivate = nullptr;
        DestroyObjectUnchecked(&inDeactivate);
    };
    DestroyObjectUnchecked(&inDeactivate);
    DestroyObjectUnchecked(&inWillRemove);
    EXPECT_EQ(Only("destroyed").size(), 2u);
    EXPECT_EQ(go.GetComponentCount(), 1u);
}

TEST_F(DestroyObjectTest, RefusalsAreLoggedAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<Object*(GameObject&)> prepare; // returns the object to destroy
        bool skipRemovalCheck;
        std::string message;
    };
    const Case cases[] = {
        {"transform", [](GameObject& go) -> Object* { return go.GetTransformComponent(); }, true,
         "Can't destroy Transform component of 'go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. "
         "Destroying the Transform component is not allowed."},
        {"required", [](GameObject& go) -> Object* {
             Davor::Component* body = AddComponent(go, TestRigidbody2D::GetTypeStatic());
             AddComponent(go, TestHingeJoint2D::GetTypeStatic());
             return body;
         },
         false, "Can't remove Rigidbody2D because HingeJoint2D depends on it"},
        {"component during physics callback", [](GameObject& go) -> Object* {
             SetCallRestrictionFlags(1);
             return AddComponent(go, TestCamera::GetTypeStatic());
         },
         false,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use "
         "Destroy instead."},
        {"game object during physics callback", [](GameObject& go) -> Object* {
             SetCallRestrictionFlags(1);
             return &go;
         },
         false,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use "
         "Destroy instead."},
        {"game object being destroyed", [](GameObject& go) -> Object* {
             go.MarkBeingDestroyed();
             return &go;
         },
         false, "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("go");
        Object* target = c.prepare(go);
        const InstanceID id = target->GetInstanceID();
        const uint32_t components = go.GetComponentCount();
        LogRecorder log;
        EXPECT_FALSE(DestroyObjectChecked(target, c.skipRemovalCheck)) << c.what;
        SetCallRestrictionFlags(0);
        EXPECT_EQ(log.messages, Lines{c.message}) << c.what;
        EXPECT_TRUE(Alive(id)) << c.what;
        EXPECT_EQ(go.GetComponentCount(), components) << c.what;
    }
}

TEST_F(DestroyObjectTest, SkippingTheRemovalCheckAllowsARequiredComponent)
{
    GameObject& go = Make("go");
    Davor::Component* body = AddComponent(go, TestRigidbody2D::GetTypeStatic());
    AddComponent(go, TestHingeJoint2D::GetTypeStatic());
    EXPECT_TRUE(DestroyObjectChecked(body, true));
    EXPECT_EQ(ComponentNames(go), (Lines{"Transform", "HingeJoint2D"}));
}

TEST_F(DestroyObjectTest, SecondDestructionFromTheDestroyedObjectsCallbacksIsRefused)
{
    struct Case
    {
        bool fromWillRemove;
        std::string message;
    };
    const Case cases[] = {
        {false, "Cannot destroy GameObject while it is being activated or deactivated."},
        {true, "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("go");
        Traced& traced = Add<Traced>(go);
        const InstanceID id = go.GetInstanceID();
        bool refused = false;
        auto again = [&] { refused = !DestroyObjectChecked(&go, false); };
        if (c.fromWillRemove)
            traced.m_OnWillRemove = again;
        else
            traced.m_OnDeactivate = again;
        LogRecorder log;
        EXPECT_TRUE(DestroyObjectChecked(&go, false));
        EXPECT_TRUE(refused);
        EXPECT_EQ(log.messages, Lines{c.message});
        EXPECT_FALSE(Alive(id));
    }
}

TEST_F(DestroyObjectTest, DelayedDestructionRunsLaterAndAlsoAfterARefusedImmediateOne)
{
    GameObject& go = Make("go");
    const InstanceID id = go.GetInstanceID();
    SetCallRestrictionFlags(1);
    {
        LogRecorder log;
        EXPECT_FALSE(DestroyObjectChecked(&go, false));
    }
    DestroyObjectDelayed(&go, 0.0f);
    SetCallRestrictionFlags(0);
    EXPECT_TRUE(Alive(id));
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_FALSE(Alive(id));
}

TEST_F(DestroyObjectTest, DelayedDestructionRunsWhenTheQueueIsCleared)
{
    GameObject& go = Make("go");
    const InstanceID id = go.GetInstanceID();
    DestroyObjectDelayed(&go, 100.0f);
    m_Calls->ClearAll();
    EXPECT_FALSE(Alive(id));
}

TEST_F(DestroyObjectTest, HideFlagBlocksDestructionNow)
{
    GameObject& go = Make("named");
    EXPECT_TRUE(CheckDestroyAllowedNow(&go));
    go.SetHideFlags(64);
    LogRecorder log;
    EXPECT_FALSE(CheckDestroyAllowedNow(&go));
    EXPECT_EQ(log.messages, Lines{"Destroying object \"named\" is not allowed at this time."});
    go.SetHideFlags(0);
}
} // namespace
