#include "Runtime/BaseClasses/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Tests/TransformTestFixture.h"

namespace
{
using Strings = std::vector<std::string>;
using transformtest::MessageRecorder;

// Game objects as loading leaves them: components listed and linked, nothing awoken, no
// transform storage yet.
class TransformRuleTest : public transformtest::TransformFixture
{
protected:
    GameObject& Loaded(const char* name)
    {
        auto* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
        go->SetName(name);
        return *go;
    }
    template <typename T>
    T& List(GameObject& go)
    {
        T* c = static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
        c->Reset();
        c->SetGameObjectInternal(&go);
        go.GetComponentContainerInternal().push_back(ComponentPair::FromComponent(c));
        return *c;
    }
    static void Link(Transform& parent, Transform& child)
    {
        parent.GetChildrenInternal().push_back(&child);
        child.SetFatherInternal(&parent);
    }
};

TEST_F(TransformRuleTest, MissingTransformIsAddedFirst)
{
    GameObject& go = Loaded("bare");
    MessageRecorder& recorder = List<MessageRecorder>(go);
    LogRecorder log;
    go.CheckConsistency();
    EXPECT_EQ(log.messages, Strings{"Transform component could not be found on game object. Adding one!"});
    ASSERT_EQ(go.GetComponentCount(), 2u);
    ASSERT_NE(go.GetComponentAtIndex(0), nullptr);
    EXPECT_EQ(go.GetComponentAtIndex(0)->GetTypeRecord(), Transform::GetTypeStatic());
    EXPECT_EQ(go.GetComponentAtIndex(0)->GetGameObjectPtr(), &go);
    EXPECT_EQ(go.GetComponentAtIndex(1), &recorder);
}

TEST_F(TransformRuleTest, RectTransformWinsAndKeepsTheTransformsValuesAndChildren)
{
    GameObject& parentGo = Loaded("parent");
    Transform& parent = List<Transform>(parentGo);
    GameObject& childGo = Loaded("child");
    Transform& child = List<Transform>(childGo);

    GameObject& go = Loaded("ui");
    Transform& plain = List<Transform>(go);
    MessageRecorder& recorder = List<MessageRecorder>(go);
    UI::RectTransform& rect = List<UI::RectTransform>(go);
    plain.SetSerializedLocalValues(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    Link(parent, plain);
    Link(plain, child);

    LogRecorder log;
    go.CheckConsistency();
    EXPECT_EQ(log.messages, Strings{"GameObject has multiple Transform components! Merged into single one."});
    ASSERT_EQ(go.GetComponentCount(), 2u);
    EXPECT_EQ(go.GetComponentAtIndex(0), &rect);
    EXPECT_EQ(go.GetComponentAtIndex(1), &recorder);
    EXPECT_EQ(rect.GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect.GetSerializedLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect.GetParent(), &parent);
    ASSERT_EQ(parent.GetChildCount(), 1u);
    EXPECT_EQ(&parent.GetChild(0), &rect);
    ASSERT_EQ(rect.GetChildCount(), 1u);
    EXPECT_EQ(child.GetParent(), &rect);
    EXPECT_EQ(plain.GetParent(), nullptr);
    EXPECT_EQ(plain.GetChildCount(), 0u);
    EXPECT_EQ(plain.GetGameObjectPtr(), nullptr);
}

TEST_F(TransformRuleTest, RectTransformListedFirstTakesTheLaterTransformsValues)
{
    GameObject& go = Loaded("ui");
    UI::RectTransform& rect = List<UI::RectTransform>(go);
    Transform& plain = List<Transform>(go);
    plain.SetSerializedLocalValues(Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    go.CheckConsistency();
    ASSERT_EQ(go.GetComponentCount(), 1u);
    EXPECT_EQ(go.GetComponentAtIndex(0), &rect);
    EXPECT_EQ(rect.GetSerializedLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(4, 5));
}

TEST_F(TransformRuleTest, SameClassDuplicateMergesIntoTheFirstWithoutCopying)
{
    GameObject& childGo = Loaded("child");
    Transform& child = List<Transform>(childGo);
    GameObject& go = Loaded("twice");
    List<MessageRecorder>(go);
    Transform& first = List<Transform>(go);
    Transform& second = List<Transform>(go);
    second.SetSerializedLocalValues(Vector3f(5, 5, 5), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    Link(second, child);

    LogRecorder log;
    go.CheckConsistency();
    EXPECT_EQ(log.messages, Strings{"GameObject has multiple Transform components! Merged into single one."});
    ASSERT_EQ(go.GetComponentCount(), 2u);
    EXPECT_EQ(go.GetComponentAtIndex(0), &first);
    EXPECT_EQ(first.GetSerializedLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(child.GetParent(), &first);
    EXPECT_EQ(second.GetChildCount(), 0u);
}

TEST_F(TransformRuleTest, PersistentGameObjectKeepsItsTransformsAsTheyAre)
{
    GameObject& go = Loaded("prefab");
    go.SetIsPersistent(true);
    MessageRecorder& recorder = List<MessageRecorder>(go);
    Transform& first = List<Transform>(go);
    UI::RectTransform& rect = List<UI::RectTransform>(go);

    LogRecorder log;
    go.CheckConsistency();
    EXPECT_EQ(log.messages, Strings{"Prefab has multiple Transform components! Removing them automatically would not be safe."});
    ASSERT_EQ(go.GetComponentCount(), 3u);
    EXPECT_EQ(go.GetComponentAtIndex(0), &recorder);
    EXPECT_EQ(go.GetComponentAtIndex(1), &first);
    EXPECT_EQ(go.GetComponentAtIndex(2), &rect);
}
} // namespace

namespace
{
TEST_F(TransformRuleTest, ReplaceTransformKeepsPlaceValuesAndChildren)
{
    Transform& parent = Make("parent");
    Transform& before = Make("before", &parent);
    Transform& middle = Make("middle", &parent);
    Transform& after = Make("after", &parent);
    Transform& child = Make("child", &middle);
    middle.SetLocalPosition(Vector3f(3, 4, 5));
    child.SetLocalPosition(Vector3f(1, 0, 0));
    GameObject& go = middle.GetGameObject();
    const InstanceID oldID = middle.GetInstanceID();
    const Vector3f childWorld = child.GetPosition();

    auto& rect = *static_cast<UI::RectTransform*>(
        Object::CreateByType(UI::RectTransform::GetTypeStatic(), UI::RectTransform::GetTypeStatic()));
    rect.Reset();
    go.ReplaceTransform(rect);

    EXPECT_EQ(Object::FindRegisteredObject(oldID), nullptr);
    EXPECT_EQ(go.GetComponentAtIndex(0), &rect);
    EXPECT_EQ(go.GetComponentTypeIndexAtIndex(0), UI::RectTransform::GetTypeStatic()->GetRuntimeTypeIndex());
    EXPECT_EQ(rect.GetGameObjectPtr(), &go);
    EXPECT_EQ(rect.GetParent(), &parent);
    ASSERT_EQ(parent.GetChildCount(), 3u);
    EXPECT_EQ(&parent.GetChild(0), &before);
    EXPECT_EQ(&parent.GetChild(1), &rect);
    EXPECT_EQ(&parent.GetChild(2), &after);
    ASSERT_EQ(rect.GetChildCount(), 1u);
    EXPECT_EQ(child.GetParent(), &rect);
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(child.GetPosition(), childWorld);
    ExpectStorageMatchesTree(parent);
}

TEST_F(TransformRuleTest, ReplaceTransformRefusesWhatItCannotReplace)
{
    Transform& a = Make("a");
    Transform& b = Make("b");
    GameObject& bare = Loaded("bare");
    auto& fresh = *static_cast<Transform*>(Object::CreateByType(Transform::GetTypeStatic(), Transform::GetTypeStatic()));
    const std::string error = "The Transform can only be replaced by a new, unattached Transform on a game object that has one.";
    LogRecorder log;
    a.GetGameObject().ReplaceTransform(b); // attached elsewhere
    bare.ReplaceTransform(fresh);          // nothing to replace
    EXPECT_EQ(log.messages, (Strings{error, error}));
    EXPECT_EQ(a.GetGameObject().GetComponentAtIndex(0), &a);
    EXPECT_EQ(bare.GetComponentCount(), 0u);
}
} // namespace
