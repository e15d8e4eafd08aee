#include "Runtime/GameCode/CloneObject.h"

#include <gtest/gtest.h>

#include "Runtime/GameCode/Tests/LifecycleTestFixture.h"
#include "Runtime/Misc/TimeManager.h"

using namespace lifecycletest;

namespace
{
class CloneObjectTest : public LifecycleFixture
{
protected:
    // Enemy (Traced referencing the child's transform and an outside object) / Gun (Traced
    // referencing the root game object).
    GameObject& MakeEnemy()
    {
        GameObject& enemy = Make("Enemy");
        TransformOf(enemy).SetLocalPosition(Vector3f(1, 2, 3));
        GameObject& gun = Make("Gun", &enemy);
        TransformOf(gun).SetLocalPosition(Vector3f(0, 1, 0));
        Traced& brain = Add<Traced>(enemy);
        brain.m_Value = 42;
        brain.m_Target = PPtr<Object>(&TransformOf(gun));
        Traced& trigger = Add<Traced>(gun);
        trigger.m_Value = 7;
        trigger.m_Target = PPtr<Object>(&enemy);
        Add<Traced>(enemy).m_Target = PPtr<Object>(m_Time);
        return enemy;
    }
};

TEST_F(CloneObjectTest, GameObjectCopyHasItsSubtreeDataAndNameWithReferencesRedirected)
{
    GameObject& enemy = MakeEnemy();
    Object* result = InstantiateObject(enemy);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject& copy = *static_cast<GameObject*>(result);
    EXPECT_NE(&copy, &enemy);
    EXPECT_STREQ(copy.GetName(), "Enemy(Clone)");
    EXPECT_STREQ(enemy.GetName(), "Enemy");
    EXPECT_EQ(ComponentNames(copy), ComponentNames(enemy));

    Transform& copyRoot = TransformOf(copy);
    EXPECT_EQ(copyRoot.GetParent(), nullptr);
    ASSERT_EQ(copyRoot.GetChildCount(), 1u);
    Transform& copyGunTransform = copyRoot.GetChild(0);
    GameObject& copyGun = copyGunTransform.GetGameObject();
    EXPECT_STREQ(copyGun.GetName(), "Gun");
    EXPECT_NE(&copyGun, TransformOf(enemy).GetChild(0).GetGameObjectPtr());
    const Vector3f world = copyGunTransform.GetPosition();
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    EXPECT_FLOAT_EQ(world.y, 3.0f);
    EXPECT_FLOAT_EQ(world.z, 3.0f);

    Traced& brain = *static_cast<Traced*>(copy.GetComponentAtIndex(1));
    Traced& outside = *static_cast<Traced*>(copy.GetComponentAtIndex(2));
    Traced& trigger = *static_cast<Traced*>(copyGun.GetComponentAtIndex(1));
    EXPECT_EQ(brain.m_Value, 42);
    EXPECT_EQ(trigger.m_Value, 7);
    EXPECT_EQ(brain.m_Target.GetInstanceID(), copyGunTransform.GetInstanceID()) << "reference inside the subtree goes to the copy";
    EXPECT_EQ(trigger.m_Target.GetInstanceID(), copy.GetInstanceID());
    EXPECT_EQ(outside.m_Target.GetInstanceID(), m_Time->GetInstanceID()) << "reference outside the subtree stays";
    EXPECT_EQ(&brain.GetGameObject(), &copy);
    EXPECT_EQ(&trigger.GetGameObject(), &copyGun);
    // The source keeps its own references.
    EXPECT_EQ(static_cast<Traced*>(enemy.GetComponentAtIndex(1))->m_Target.GetInstanceID(), TransformOf(enemy).GetChild(0).GetInstanceID());
}

TEST_F(CloneObjectTest, CopiesAreAwokenAsCreatedAtRuntime)
{
    GameObject& enemy = MakeEnemy();
    Trace().clear();
    InstantiateObject(enemy);
    // One awake per copied Traced, with the run-time mode; none for the sources.
    std::vector<std::string> awakes;
    for (const std::string& line : Trace())
        if (line.rfind("awake", 0) == 0)
            awakes.push_back(line);
    EXPECT_EQ(awakes.size(), 3u);
    for (const std::string& line : awakes)
        EXPECT_EQ(line.back(), '4') << line;
}

TEST_F(CloneObjectTest, CloningAComponentCopiesItsGameObjectAndReturnsTheCopiedComponent)
{
    GameObject& enemy = MakeEnemy();
    Traced& brain = *static_cast<Traced*>(enemy.GetComponentAtIndex(1));
    Object* result = InstantiateObject(brain);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<Traced>());
    Traced& copy = *static_cast<Traced*>(result);
    EXPECT_NE(&copy, &brain);
    EXPECT_STREQ(copy.GetGameObject().GetName(), "Enemy(Clone)");
    EXPECT_EQ(copy.GetGameObject().GetComponentAtIndex(1), &copy);
    EXPECT_EQ(copy.m_Value, 42);
}

TEST_F(CloneObjectTest, LoneObjectIsCopiedAlone)
{
    Traced& lone = *static_cast<Traced*>(Object::CreateByType(Traced::GetTypeStatic(), Traced::GetTypeStatic()));
    lone.m_Value = 5;
    lone.m_Target = PPtr<Object>(&lone);
    dynamic_array<Object*> before;
    Object::FindObjectsOfType(Object::GetTypeStatic(), before);
    Object* result = InstantiateObject(lone);
    ASSERT_NE(result, nullptr);
    dynamic_array<Object*> after;
    Object::FindObjectsOfType(Object::GetTypeStatic(), after);
    EXPECT_EQ(after.size(), before.size() + 1);
    Traced& copy = *static_cast<Traced*>(result);
    EXPECT_EQ(copy.m_Value, 5);
    EXPECT_EQ(copy.m_Target.GetInstanceID(), copy.GetInstanceID()) << "a self reference names the copy";
    DeleteObjectImmediately(&lone);
    DeleteObjectImmediately(&copy);
}

TEST_F(CloneObjectTest, CopiesKeepTheActiveFlagAndDropHideFlags)
{
    struct Case
    {
        bool active;
        bool expectUpdate;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases)
    {
        GameObject& source = Make("src");
        Add<TracedBehaviour>(source).SetEnabled(true);
        source.SetHideFlags(4);
        source.SetActive(c.active);
        GameObject& copy = *static_cast<GameObject*>(InstantiateObject(source));
        EXPECT_EQ(copy.IsSelfActive(), c.active);
        EXPECT_EQ(copy.GetHideFlags(), 0u);
        EXPECT_EQ(copy.GetComponentAtIndex(1)->GetHideFlags(), 0u);
        source.SetActive(false);
        Trace().clear();
        GetBehaviourManager().Update();
        EXPECT_EQ(Trace().size(), c.expectUpdate ? 1u : 0u) << "active " << c.active;
        copy.SetActive(false);
    }
}

TEST_F(CloneObjectTest, WithParentTheCopyJoinsTheParentsTree)
{
    GameObject& holder = Make("Holder");
    TransformOf(holder).SetLocalPosition(Vector3f(10, 0, 0));
    GameObject& enemy = MakeEnemy();
    struct Case
    {
        bool worldPositionStays;
        float expectedX;
    };
    const Case cases[] = {{false, 11.0f}, {true, 1.0f}};
    for (const Case& c : cases)
    {
        Object* result = InstantiateObjectWithParent(enemy, TransformOf(holder), c.worldPositionStays);
        ASSERT_NE(result, nullptr);
        Transform& copy = TransformOf(*static_cast<GameObject*>(result));
        EXPECT_EQ(copy.GetParent(), &TransformOf(holder));
        EXPECT_FLOAT_EQ(copy.GetPosition().x, c.expectedX);
        EXPECT_FLOAT_EQ(copy.GetChild(0).GetPosition().y, 3.0f);
    }
    EXPECT_EQ(TransformOf(holder).GetChildCount(), 2u);
}

TEST_F(CloneObjectTest, PersistentParentIsRefusedAndTheCopyIsARoot)
{
    GameObject& holder = Make("Holder");
    GameObject& enemy = MakeEnemy();
    TransformOf(holder).SetIsPersistent(true);
    LogRecorder log;
    Object* result = InstantiateObjectWithParent(enemy, TransformOf(holder), false);
    TransformOf(holder).SetIsPersistent(false);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(TransformOf(*static_cast<GameObject*>(result)).GetParent(), nullptr);
    EXPECT_EQ(log.messages,
              std::vector<std::string>{"Cannot instantiate objects with a parent which is persistent. New object will be created without a parent."});
}

TEST_F(CloneObjectTest, ResultDestroyedDuringItsAwakeIsNull)
{
    GameObject& go = Make("Cam");
    Davor::Component& camera = Add<TestCamera>(go);
    g_CameraDestroysItselfOnRuntimeAwake = true;
    EXPECT_EQ(InstantiateObject(camera), nullptr);
    EXPECT_EQ(go.GetComponentCount(), 2u) << "the source is untouched";
}

TEST_F(CloneObjectTest, PlacedCopyTakesTheWorldPose)
{
    GameObject& enemy = MakeEnemy();
    Object* result = InstantiateObjectAt(enemy, Vector3f(5, 6, 7), Quaternionf::identity());
    ASSERT_NE(result, nullptr);
    Transform& copy = TransformOf(*static_cast<GameObject*>(result));
    EXPECT_FLOAT_EQ(copy.GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(copy.GetPosition().z, 7.0f);
    EXPECT_STREQ(copy.GetName(), "Enemy(Clone)");
}
} // namespace
