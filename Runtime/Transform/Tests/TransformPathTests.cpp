#include "Runtime/Transform/TransformPath.h"

#include <gtest/gtest.h>

#include "Runtime/Transform/Tests/TransformTestFixture.h"

using namespace transformtest;

class TransformPathTests : public TransformFixture
{
protected:
    Transform& MakeActive(const char* name, Transform* parent = nullptr)
    {
        Transform& t = Make(name, parent);
        t.GetGameObject().Activate();
        return t;
    }
};

TEST_F(TransformPathTests, RelativePaths)
{
    Transform& root = MakeActive("Root");
    Transform& t = MakeActive("T", &root);
    Transform& sibling = MakeActive("Sibling", &root);
    Transform& first = MakeActive("Arm", &t);
    Transform& second = MakeActive("Arm", &t);
    Transform& hand = MakeActive("Hand", &second);
    (void)first;
    struct Case
    {
        const char* path;
        Transform* from;
        Transform* found;
    };
    const Case cases[] = {
        {"", &t, &t},
        {"../Sibling", &t, &sibling},
        {"..", &t, &root},
        {"..", &root, nullptr},
        {"../..", &t, nullptr},
        {"Arm", &t, &first},
        {"Arm/Hand", &t, &hand}, // the first Arm has no Hand: the second one is searched
        {"Arm/Foot", &t, nullptr},
        {"T/Arm/Hand", &root, &hand},
        {"Ar", &t, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRelativeTransformWithPath(*c.from, c.path, false), c.found) << c.path;
}

TEST_F(TransformPathTests, ActiveOnlySkipsInactiveChildrenAtTheFirstLevel)
{
    Transform& root = MakeActive("Root");
    Transform& hidden = MakeActive("Child", &root);
    Transform& shown = MakeActive("Child", &root);
    hidden.GetGameObject().SetActive(false);
    EXPECT_EQ(FindRelativeTransformWithPath(root, "Child", true), &shown);
    EXPECT_EQ(FindRelativeTransformWithPath(root, "Child", false), &hidden);
}

TEST_F(TransformPathTests, ActivePathsStartFromActiveGameObjects)
{
    Transform& cube = MakeActive("Cube");
    Transform& child = MakeActive("Inner", &cube);
    Transform& nested = MakeActive("Cube", &child);
    struct Case
    {
        const char* path;
        Transform* found;
    };
    const Case cases[] = {
        {"/Cube", &cube},   {"Cube/Inner", &child}, {"/Cube/Inner", &child},       {"/Inner", nullptr},
        {"Inner", &child}, {"Cube2", nullptr},     {"/", nullptr},                {"", nullptr},
        {"Inner/Cube", &nested},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindActiveTransformWithPath(c.path), c.found) << c.path;

    child.GetGameObject().SetActive(false);
    EXPECT_EQ(FindActiveTransformWithPath("/Cube/Inner"), nullptr) << "an inactive child is not found";
    cube.GetGameObject().SetActive(false);
    EXPECT_EQ(FindActiveTransformWithPath("/Cube"), nullptr);
    EXPECT_EQ(FindRelativeTransformWithPath(nested, "/Cube", false), nullptr);
}

TEST_F(TransformPathTests, CalculatedPathsAreRelativeToTheRoot)
{
    Transform& root = MakeActive("Root");
    Transform& a = MakeActive("A", &root);
    Transform& b = MakeActive("B", &a);
    Transform& other = MakeActive("Other");
    EXPECT_EQ(CalculateTransformPath(b, &root), "A/B");
    EXPECT_EQ(CalculateTransformPath(b, &a), "B");
    EXPECT_EQ(CalculateTransformPath(b, &b), "");
    EXPECT_EQ(CalculateTransformPath(b, &other), "Root/A/B") << "a root that is no ancestor gives the full path";
    EXPECT_EQ(CalculateTransformPath(b, nullptr), "Root/A/B");
    EXPECT_EQ(FindRelativeTransformWithPath(root, CalculateTransformPath(b, &root).c_str(), true), &b);
}

class TransformConsistencyTests : public TransformFixture
{
};

TEST_F(TransformConsistencyTests, LoadedValuesAreRepaired)
{
    struct Case
    {
        Quaternionf rotation;
        Quaternionf repaired;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 1.000005f}, {0, 0, 0, 1.000005f}},
        {{nan, 0, 0, 1}, {0, 0, 0, 1}},
        {{inf, inf, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Transform& t = Make("T");
        t.SetSerializedLocalValues(Vector3f(inf, 1, nan), c.rotation, Vector3f(-inf, 2, 3));
        t.CheckConsistency();
        const Quaternionf& q = t.GetSerializedLocalRotation();
        EXPECT_EQ(q.x, c.repaired.x);
        EXPECT_EQ(q.y, c.repaired.y);
        EXPECT_EQ(q.z, c.repaired.z);
        EXPECT_EQ(q.w, c.repaired.w);
        EXPECT_EQ(t.GetSerializedLocalPosition().x, 0.0f);
        EXPECT_EQ(t.GetSerializedLocalPosition().y, 1.0f);
        EXPECT_EQ(t.GetSerializedLocalPosition().z, 0.0f);
        EXPECT_EQ(t.GetSerializedLocalScale().x, 0.0f);
    }
}

TEST_F(TransformConsistencyTests, ChildListsAreRepaired)
{
    Transform& t = Make("T");
    Transform& a = Make("A", &t);
    Transform& other = Make("Other");
    Transform& b = Make("B", &other);
    dynamic_array<Transform*>& children = t.GetChildrenInternal();
    children.clear();
    children.push_back(&a);
    children.push_back(nullptr);
    children.push_back(&a);
    children.push_back(&b);
    LogRecorder log;
    t.CheckConsistency();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], &a);
    EXPECT_EQ(log.messages, (std::vector<std::string>{
                                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                                "CheckConsistency: Transform child can't be loaded",
                                "CheckConsistency: Transform child has another parent",
                            }));

    // A child whose parent does not list it is added back.
    children.clear();
    a.CheckConsistency();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], &a);
}
