#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include "Runtime/GameCode/Tests/LifecycleTestFixture.h"
#include "Runtime/Misc/TimeManager.h"

using namespace lifecycletest;

namespace
{
using Names = std::vector<std::string>;

class GameObjectUtilityTest : public LifecycleFixture
{
protected:
    // A game object without any component, active.
    GameObject& Bare(const char* name)
    {
        GameObject& go = *static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
        go.SetName(name);
        go.Activate();
        return go;
    }
};

TEST_F(GameObjectUtilityTest, RequiredComponentsAreAddedFirstInTableOrder)
{
    GameObject& go = Bare("go");
    core::string error;
    Davor::Component* added = AddComponent(go, TestCompositeCollider2D::GetTypeStatic(), nullptr, &error);
    ASSERT_NE(added, nullptr) << error.c_str();
    EXPECT_TRUE(added->Is<TestCompositeCollider2D>());
    // Rigidbody2D itself needs a Transform, which a transform class always puts first.
    EXPECT_EQ(ComponentNames(go), (Names{"Transform", "Rigidbody2D", "CompositeCollider2D"}));
    EXPECT_TRUE(error.empty());
    // Each component was awoken as created at run time, requirements before the requester.
    const Names awakes{"awake go/Rigidbody2D 8", "awake go/Rigidbody2D 4", "awake go/CompositeCollider2D 8",
                       "awake go/CompositeCollider2D 4"};
    EXPECT_EQ(Trace(), awakes);
}

TEST_F(GameObjectUtilityTest, RefusalsNameTheRuleAndAddNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(GameObject&)> prepare;
        const TypeRecord* type;
        std::string message;
    };
    const Case cases[] = {
        {"abstract", [](GameObject&) {}, TestCollider::GetTypeStatic(),
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {"not a component", [](GameObject&) {}, GameObject::GetTypeStatic(), "Can't add component because 'GameObject' is not derived from Component."},
        {"second single", [](GameObject& go) { AddComponent(go, TestCamera::GetTypeStatic()); }, TestCamera::GetTypeStatic(),
         "Can't add component 'Camera' to go because such a component is already added to the game object!"},
        {"conflict with existing", [](GameObject& go) { AddComponent(go, TestRigidbody2D::GetTypeStatic()); }, TestBoxCollider::GetTypeStatic(),
         "Can't add component 'BoxCollider' to go because it conflicts with the existing 'Rigidbody2D' derived component!"},
        {"being destroyed", [](GameObject& go) { go.MarkBeingDestroyed(); }, TestCamera::GetTypeStatic(),
         "Can't add component to object that is being destroyed."},
        {"second transform", [](GameObject&) {}, Transform::GetTypeStatic(),
         "Can't add component 'Transform' to go because such a component is already added to the game object!"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Bare("go");
        AddComponent(go, Transform::GetTypeStatic());
        c.prepare(go);
        const Names before = ComponentNames(go);
        core::string error;
        EXPECT_EQ(AddComponent(go, c.type, nullptr, &error), nullptr) << c.what;
        EXPECT_EQ(std::string(error.c_str()), c.message) << c.what;
        EXPECT_EQ(ComponentNames(go), before) << c.what;
        // Without an error string the refusal is silent and still adds nothing.
        EXPECT_EQ(AddComponent(go, c.type, nullptr, nullptr), nullptr) << c.what;
    }
}

TEST_F(GameObjectUtilityTest, UncheckedAddStillRefusesASecondTransform)
{
    GameObject& go = Bare("go");
    ASSERT_NE(AddComponentUnchecked(go, Transform::GetTypeStatic(), nullptr, nullptr, nullptr), nullptr);
    core::string error;
    EXPECT_EQ(AddComponentUnchecked(go, Transform::GetTypeStatic(), nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add a Transform component because one is already added.");
    EXPECT_EQ(go.GetComponentCount(), 1u);
}

TEST_F(GameObjectUtilityTest, ComponentsThatMayRepeatAreAddedAgain)
{
    GameObject& go = Bare("go");
    ASSERT_NE(AddComponent(go, TestHingeJoint2D::GetTypeStatic()), nullptr);
    ASSERT_NE(AddComponent(go, TestHingeJoint2D::GetTypeStatic()), nullptr);
    EXPECT_EQ(ComponentNames(go), (Names{"Transform", "Rigidbody2D", "HingeJoint2D", "HingeJoint2D"}));
}

TEST_F(GameObjectUtilityTest, FailedCreationTakesBackTheRequirementsAddedForIt)
{
    // FlareLayer needs Camera, which needs Transform: when the camera destroys itself on
    // creation, the flare layer must not be added without it, and the transform added for the
    // request goes too.
    GameObject& go = Bare("go");
    g_CameraDestroysItselfOnReset = true;
    core::string error;
    EXPECT_EQ(AddComponent(go, TestFlareLayer::GetTypeStatic(), nullptr, &error), nullptr);
    EXPECT_EQ(ComponentNames(go), Names{});
    EXPECT_EQ(go.FindComponentOfType(TestFlareLayer::GetTypeStatic()), nullptr);
}

TEST_F(GameObjectUtilityTest, ByNameWithOrWithoutPrefixAndUnknownNames)
{
    GameObject& go = Bare("go");
    core::string error;
    Davor::Component* first = AddComponentByName(go, "DavorEngine.HingeJoint2D", &error);
    Davor::Component* second = AddComponentByName(go, "HingeJoint2D", &error);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetTypeRecord(), second->GetTypeRecord());

    EXPECT_EQ(AddComponentByName(go, "DavorEngine.NoSuchThing", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(go, "TimeManager", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add component because 'TimeManager' is not derived from Component.");
}

TEST_F(GameObjectUtilityTest, RemovalIsRefusedWhileAnotherComponentRequiresIt)
{
    GameObject& go = Bare("go");
    Davor::Component* body = AddComponent(go, TestRigidbody2D::GetTypeStatic());
    AddComponent(go, TestHingeJoint2D::GetTypeStatic());
    AddComponent(go, TestCompositeCollider2D::GetTypeStatic());
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_STREQ(error.c_str(), "Can't remove Rigidbody2D because HingeJoint2D, CompositeCollider2D depends on it");

    // A second component of exactly the same class keeps the requirement met.
    Davor::Component* second = AddComponentUnchecked(go, TestRigidbody2D::GetTypeStatic(), nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CanRemoveComponent(*body, &error));
    EXPECT_TRUE(error.empty());

    Davor::Component* transform = go.GetTransformComponent();
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_STREQ(error.c_str(), "Can't destroy Transform component of 'go'. If you want to destroy the game object, please call 'Destroy' on the game "
                                "object instead. Destroying the transform component is not allowed.");
}

TEST_F(GameObjectUtilityTest, CreateGameObjectAddsNamedComponentsAndLogsFailures)
{
    LogRecorder log;
    GameObject& go = CreateGameObject("made", "Camera", "NoSuchThing", "FlareLayer", nullptr);
    EXPECT_STREQ(go.GetName(), "made");
    EXPECT_TRUE(go.IsActive());
    EXPECT_EQ(ComponentNames(go), (Names{"Transform", "Camera", "FlareLayer"}));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Can't add component because class 'NoSuchThing' doesn't exist!"}));

    GameObject& hidden = CreateGameObjectWithFlags("hidden", false, 4, "Camera", nullptr);
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(hidden.GetHideFlags(), 4u);
    EXPECT_EQ(hidden.GetComponentAtIndex(1)->GetHideFlags(), 4u);
}

TEST_F(GameObjectUtilityTest, PrimitivesOfUnknownKindAreNotCreated)
{
    dynamic_array<Object*> before;
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), before);
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    dynamic_array<Object*> after;
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), after);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(GameObjectUtilityTest, CubePrimitiveGetsTheComponentsThatExist)
{
    LogRecorder log;
    Trace().clear();
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), "Cube");
    // The mesh filter and mesh renderer classes are not part of this build; the collider is.
    EXPECT_EQ(ComponentNames(*cube), (Names{"Transform", "BoxCollider"}));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Can't add component because class 'MeshFilter' doesn't exist!",
                                                      "Can't add component because class 'MeshRenderer' doesn't exist!"}));
    // Added and awoken at run time, then fitted to the mesh with a default awake.
    EXPECT_EQ(Trace(), (Names{"awake Cube/BoxCollider 8", "awake Cube/BoxCollider 4", "awake Cube/BoxCollider 0"}));
}

TEST_F(GameObjectUtilityTest, PathsDescriptionsAndSearches)
{
    GameObject& root = Make("Root");
    GameObject& mid = Make("Mid", &root);
    GameObject& leaf = Make("Leaf", &mid);
    Traced& traced = Add<Traced>(leaf);
    EXPECT_STREQ(GetHierarchyPath(&traced).c_str(), "Root/Mid/Leaf");
    EXPECT_STREQ(GetHierarchyPath(&root).c_str(), "Root");
    EXPECT_STREQ(GetHierarchyPath(m_Time).c_str(), "");
    EXPECT_STREQ(GetHierarchyPath(nullptr).c_str(), "");
    EXPECT_STREQ(GetSceneHierarchyPathText(&leaf).c_str(), "Scene hierarchy path \"Root/Mid/Leaf\"");
    EXPECT_STREQ(GetSceneHierarchyPathText(m_Time).c_str(), "");
    EXPECT_STREQ(GetObjectDescription(&mid).c_str(), "Mid (DavorEngine.GameObject)");
    EXPECT_STREQ(GetObjectDescription(nullptr).c_str(), "null");
    EXPECT_EQ(GetTransformOfObject(&traced), &TransformOf(leaf));
    EXPECT_EQ(GetTransformOfObject(m_Time), nullptr);

    Traced& onRoot = Add<Traced>(root);
    EXPECT_EQ(FindComponentInParents(leaf, Traced::GetTypeStatic()), &traced);
    EXPECT_EQ(FindComponentInParents(mid, Traced::GetTypeStatic()), &onRoot);
    EXPECT_EQ(FindComponentInParents(root, TestCamera::GetTypeStatic()), nullptr);

    dynamic_array<Davor::Component*> found;
    GetComponentsInChildren(root, false, Traced::GetTypeStatic(), found);
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    mid.SetActive(false);
    GetComponentsInChildren(root, false, Traced::GetTypeStatic(), found);
    EXPECT_EQ(found.size(), 1u) << "an inactive game object's subtree is skipped";
    found.clear();
    GetComponentsInChildren(mid, false, Traced::GetTypeStatic(), found);
    EXPECT_TRUE(found.empty());
    GetComponentsInChildrenAll(root, Traced::GetTypeStatic(), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &onRoot) << "parents before children";

    root.SetTag(5);
    leaf.SetTag(5);
    mid.SetTag(5);
    dynamic_array<GameObject*> tagged;
    FindGameObjectsWithTag(5, tagged);
    ASSERT_EQ(tagged.size(), 1u) << "only active game objects";
    EXPECT_EQ(tagged[0], &root);
    tagged.clear();
    FindGameObjectsWithTag(0, tagged);
    EXPECT_TRUE(tagged.empty());
}
} // namespace
