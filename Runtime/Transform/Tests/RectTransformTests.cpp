#include "Runtime/Transform/RectTransform.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Transform/Tests/TransformTestFixture.h"

using namespace transformtest;

namespace
{
void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}
}

class RectTransformTests : public TransformFixture
{
protected:
    UI::RectTransform& MakeRect(const char* name, Transform* parent = nullptr)
    {
        return static_cast<UI::RectTransform&>(Make(name, parent, UI::RectTransform::GetTypeStatic()));
    }

    // A parent whose rect is (-200, -100, 400, 200) and a child stretched over it.
    UI::RectTransform& MakeStretchedChild(UI::RectTransform*& parentOut)
    {
        UI::RectTransform& parent = MakeRect("Panel");
        parent.SetSizeDelta(Vector2f(400, 200));
        UI::RectTransform& child = MakeRect("Child", &parent);
        child.SetAnchorMin(Vector2f(0, 0));
        child.SetAnchorMax(Vector2f(1, 1));
        child.SetSizeDelta(Vector2f(0, 0));
        Received().clear();
        parentOut = &parent;
        return child;
    }
};

TEST_F(RectTransformTests, DefaultsUnderARootWithoutRect)
{
    UI::RectTransform& rect = MakeRect("R");
    ExpectRect(rect.GetRect(), -50, -50, 100, 100);
    EXPECT_FALSE(rect.IsRectDirty());
    rect.SetAnchoredPosition(Vector2f(7, -3));
    Vector3f local = rect.GetLocalPosition();
    EXPECT_EQ(local.x, 7.0f);
    EXPECT_EQ(local.y, -3.0f);
}

TEST_F(RectTransformTests, StretchedChildFollowsItsParentRect)
{
    UI::RectTransform* parent = nullptr;
    UI::RectTransform& child = MakeStretchedChild(parent);
    ExpectRect(parent->GetRect(), -200, -100, 400, 200);
    ExpectRect(child.GetRect(), -200, -100, 400, 200);
    EXPECT_EQ(child.GetLocalPosition().x, 0.0f);
    EXPECT_EQ(child.GetLocalPosition().y, 0.0f);
    Vector2f minPoint, maxPoint;
    child.GetAnchorCorners(minPoint, maxPoint);
    EXPECT_EQ(minPoint.x, -200.0f);
    EXPECT_EQ(maxPoint.y, 100.0f);

    // The parent grows: the child's size follows and both hear about it.
    EXPECT_TRUE(parent->SetSizeDelta(Vector2f(500, 200)));
    ExpectRect(child.GetRect(), -250, -100, 500, 200);
    EXPECT_EQ(Received(), (std::vector<std::string>{"Child:OnRectTransformDimensionsChange", "Panel:OnRectTransformDimensionsChange"}));
}

TEST_F(RectTransformTests, MovingDirectlyUpdatesTheAnchoredPositionAtTheNextStep)
{
    UI::RectTransform* parent = nullptr;
    UI::RectTransform& child = MakeStretchedChild(parent);
    UI::RectTransform::UpdateChangedRectTransforms();
    Received().clear();
    child.SetLocalPosition(Vector3f(10, 20, 0));
    UI::RectTransform::UpdateChangedRectTransforms();
    EXPECT_EQ(child.GetAnchoredPosition().x, 10.0f);
    EXPECT_EQ(child.GetAnchoredPosition().y, 20.0f);
    ExpectRect(child.GetRect(), -200, -100, 400, 200);
    EXPECT_TRUE(Received().empty()) << "the size did not change";
}

TEST_F(RectTransformTests, ReadingBringsPendingMovesUpToDate)
{
    UI::RectTransform& rect = MakeRect("R");
    UI::RectTransform::UpdateChangedRectTransforms();
    rect.SetLocalPosition(Vector3f(3, 4, 5));
    Vector2f anchored = rect.GetAnchoredPosition();
    EXPECT_EQ(anchored.x, 3.0f);
    EXPECT_EQ(anchored.y, 4.0f);
    EXPECT_EQ(rect.GetLocalPosition().z, 5.0f);
}

TEST_F(RectTransformTests, SettersIgnoreChangesWithinTenUlps)
{
    UI::RectTransform& rect = MakeRect("R");
    Received().clear();
    float nearHalf = 0.5f;
    for (int i = 0; i < 10; ++i)
        nearHalf = std::nextafter(nearHalf, 1.0f);
    EXPECT_FALSE(rect.SetPivot(Vector2f(nearHalf, 0.5f)));
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(rect.SetPivot(Vector2f(std::nextafter(nearHalf, 1.0f), 0.5f)));
    EXPECT_FALSE(rect.SetAnchoredPosition(Vector2f(-0.0f, 0.0f))) << "zeros of both signs compare equal";
    EXPECT_TRUE(rect.SetSizeDelta(Vector2f(120, 100)));
    ExpectRect(rect.GetRect(), -120 * rect.GetPivot().x, -50, 120, 100);
    EXPECT_EQ(Received().back(), "R:OnRectTransformDimensionsChange");
}

TEST_F(RectTransformTests, ResetRestoresTheDefaults)
{
    UI::RectTransform& rect = MakeRect("R");
    rect.SetPivot(Vector2f(0, 1));
    rect.SetSizeDelta(Vector2f(3, 4));
    rect.Reset();
    EXPECT_EQ(rect.GetPivot().x, 0.5f);
    EXPECT_EQ(rect.GetSizeDelta().x, 100.0f);
    EXPECT_TRUE(rect.IsRectDirty());
}

TEST_F(RectTransformTests, ReparentingWithWorldPositionStaysKeepsTheWorldRect)
{
    UI::RectTransform& a = MakeRect("A");
    a.SetSizeDelta(Vector2f(300, 300));
    UI::RectTransform& b = MakeRect("B");
    b.SetSizeDelta(Vector2f(50, 80));
    b.SetAnchoredPosition(Vector2f(30, 0));
    UI::RectTransform& child = MakeRect("Child", &a);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(-100, -100));
    child.SetAnchoredPosition(Vector2f(5, 5));
    Rectf before = child.GetRect();
    Vector3f worldBefore = child.GetPosition();
    ASSERT_TRUE(child.SetParent(&b, Transform::kWorldPositionStays));
    Rectf after = child.GetRect();
    EXPECT_NEAR(after.width, before.width, 1e-3f);
    EXPECT_NEAR(after.height, before.height, 1e-3f);
    Vector3f worldAfter = child.GetPosition();
    EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-3f);
    EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-3f);
}
