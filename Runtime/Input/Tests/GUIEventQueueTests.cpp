#include "Runtime/Input/GUIEventManager.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Input/TouchMouseEmulation.h"

namespace
{
InputEvent MakeEvent(int32_t type, int32_t display = 0, const char* text = nullptr)
{
    InputEvent e(display);
    e.type = type;
    if (text != nullptr)
        e.SetText(text);
    return e;
}

TEST(InputEvent, NewEventAndOwnedTextCopies)
{
    InputEvent fresh(2);
    EXPECT_EQ(fresh.type, kInputEventNew);
    EXPECT_EQ(fresh.displayIndex, 2);
    EXPECT_EQ(fresh.button, 0);
    EXPECT_EQ(fresh.clickCount, 0);
    EXPECT_EQ(fresh.pressure, 0.0f);
    EXPECT_EQ(fresh.keycode, 0);
    EXPECT_EQ(fresh.character, 0);
    EXPECT_EQ(fresh.GetText(), nullptr);

    InputEvent a = MakeEvent(kInputEventKeyDown, 0, "copy");
    a.keycode = 273;
    a.character = 0xe9;
    InputEvent b(a);
    EXPECT_EQ(b.keycode, 273);
    EXPECT_EQ(b.character, 0xe9);
    ASSERT_NE(b.GetText(), nullptr);
    EXPECT_NE(b.GetText(), a.GetText());
    EXPECT_STREQ(b.GetText(), "copy");
    InputEvent c;
    c = a;
    a.SetText("changed");
    EXPECT_STREQ(c.GetText(), "copy");
    EXPECT_EQ(c.keycode, 273);
    EXPECT_EQ(c.character, 0xe9);
    c = fresh;
    EXPECT_EQ(c.GetText(), nullptr);
}

class GUIEventQueueTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        m_Queue = GUIEventManager::Get();
        ASSERT_NE(m_Queue, nullptr);
        ResetTouchMouseEmulation();
        GetScreenManager().SetScreenSize(480, 320);
    }
    void TearDown() override
    {
        SetTouchRecords(nullptr, 0);
        InputFixture::TearDown();
    }

    void Touches(std::vector<TouchRecord> touches)
    {
        SetTouchRecords(touches.data(), touches.size());
        SimulateMouseWithTouches(0);
    }
    static TouchRecord Touch(float x, float y, int32_t phase = kTouchMoved, int32_t type = kTouchDirect, int32_t taps = 1)
    {
        TouchRecord t;
        t.x = x;
        t.y = y;
        t.phase = phase;
        t.type = type;
        t.tapCount = taps;
        return t;
    }
    std::vector<InputEvent> Drain()
    {
        std::vector<InputEvent> out;
        InputEvent e;
        while (m_Queue->PopEvent(e))
            out.push_back(e);
        return out;
    }
    void EndFrame()
    {
        m_Input->EndFrame();
        m_Queue->Clear();
    }

    GUIEventManager* m_Queue = nullptr;
};

TEST_F(GUIEventQueueTest, QueueKeepsOrderAndDropsGuiOwnTypes)
{
    const int32_t types[] = {0, 9, 4, 10, 11, 15, 16, 20, 21, 5, 12};
    for (int32_t t : types)
        m_Queue->QueueEvent(MakeEvent(t));
    ASSERT_EQ(m_Queue->GetEventCount(), 4);
    EXPECT_EQ(m_Queue->GetEvent(0)->type, 0);
    EXPECT_EQ(m_Queue->GetEvent(3)->type, 12);
    EXPECT_EQ(m_Queue->GetEvent(4), nullptr);
    EXPECT_EQ(m_Queue->GetEvent(-1), nullptr);
    m_Queue->RemoveEvent(1);
    m_Queue->RemoveEvent(7);
    ASSERT_EQ(m_Queue->GetEventCount(), 3);
    EXPECT_EQ(m_Queue->GetEvent(1)->type, 5);
    m_Queue->Clear();
    EXPECT_EQ(m_Queue->GetEventCount(), 0);
}

TEST_F(GUIEventQueueTest, PopCopiesTextAndLeavesRecordWhenEmpty)
{
    InputEvent queued = MakeEvent(kInputEventKeyDown, 1, "a");
    m_Queue->QueueEvent(queued);
    queued.SetText("b"); // the queue keeps its own copy
    InputEvent out = MakeEvent(kInputEventKeyUp, 3, "keep");
    ASSERT_TRUE(m_Queue->PopEvent(out));
    EXPECT_EQ(out.type, kInputEventKeyDown);
    EXPECT_EQ(out.displayIndex, 1);
    EXPECT_STREQ(out.GetText(), "a");
    EXPECT_FALSE(m_Queue->PopEvent(out));
    EXPECT_EQ(out.type, kInputEventKeyDown);
    EXPECT_STREQ(out.GetText(), "a");
}

TEST_F(GUIEventQueueTest, LastEventForDisplay)
{
    m_Queue->QueueEvent(MakeEvent(0, 1));
    m_Queue->QueueEvent(MakeEvent(1, 0));
    m_Queue->QueueEvent(MakeEvent(2, 1));
    m_Queue->QueueEvent(MakeEvent(4, 0));
    ASSERT_NE(m_Queue->FindLastEventForDisplay(1), nullptr);
    EXPECT_EQ(m_Queue->FindLastEventForDisplay(1)->type, 2);
    EXPECT_EQ(m_Queue->FindLastEventForDisplay(0)->type, 4);
    EXPECT_EQ(m_Queue->FindLastEventForDisplay(2), nullptr);
}

TEST_F(GUIEventQueueTest, FirstTouchMovesThenPresses)
{
    Touches({Touch(100, 50, kTouchBegan, kTouchDirect, 2)});
    EXPECT_TRUE(m_Input->GetMouseButtonDown(0));
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_FALSE(m_Input->GetMouseButton(1));
    EXPECT_EQ(m_Input->GetPointerPosition().x, 100.0f);
    const auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kInputEventMouseMove);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].mousePosition.x, 100.0f);
    EXPECT_EQ(events[0].mousePosition.y, 320.0f - 50.0f);
    EXPECT_EQ(events[0].delta.x, 100.0f);
    EXPECT_EQ(events[0].pressure, 1.0f);
    EXPECT_EQ(events[0].clickCount, 2);
    EXPECT_EQ(events[1].type, kInputEventMouseDown);
    EXPECT_EQ(events[1].button, 0);
}

TEST_F(GUIEventQueueTest, LiftingTheTouchReleasesAndMovesOffScreen)
{
    Touches({Touch(100, 50, kTouchBegan)});
    EndFrame();
    Touches({Touch(100, 50, kTouchEnded)});
    EXPECT_TRUE(m_Input->GetMouseButtonUp(0));
    EXPECT_FALSE(m_Input->GetMouseButton(0));
    const auto events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kInputEventMouseUp);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].mousePosition.x, 100.0f);
    EXPECT_EQ(events[1].type, kInputEventMouseUp);
    EXPECT_EQ(events[1].mousePosition.x, FLT_MAX);
    EXPECT_EQ(events[1].mousePosition.y, FLT_MAX);
    EXPECT_EQ(events[1].pressure, 0.0f);
}

TEST_F(GUIEventQueueTest, TwoMovingTouchesDragWithButtonOne)
{
    Touches({Touch(10, 10), Touch(30, 50)});
    EXPECT_EQ(m_Input->GetPointerPosition().x, 20.0f);
    EXPECT_EQ(m_Input->GetPointerPosition().y, 30.0f);
    EndFrame();
    m_Input->SetKeyState(kKeyLeftShift, true);
    m_Input->SetKeyState(kKeyRightCommand, true);
    Touches({Touch(20, 10), Touch(40, 50)});
    const auto events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kInputEventMouseDrag);
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[0].delta.x, 10.0f);
    EXPECT_EQ(events[0].modifiers, kModifierShift | kModifierCommand);
}

TEST_F(GUIEventQueueTest, ThreeTouchesHoldThreeButtons)
{
    Touches({Touch(0, 0), Touch(0, 0), Touch(0, 0), Touch(0, 0)});
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(m_Input->GetMouseButton(b)) << b;
    EXPECT_FALSE(m_Input->GetMouseButton(3));
    EndFrame();
    Touches({Touch(0, 0)});
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_TRUE(m_Input->GetMouseButtonUp(1));
    EXPECT_TRUE(m_Input->GetMouseButtonUp(2));
}

TEST_F(GUIEventQueueTest, IndirectTouchesDoNotPullTheAverage)
{
    struct Case
    {
        std::vector<TouchRecord> touches;
        float x, y;
    };
    const Case cases[] = {
        {{Touch(100, 200), Touch(900, 900, kTouchMoved, kTouchIndirect)}, 100, 200},
        {{Touch(900, 900, kTouchMoved, kTouchIndirect), Touch(100, 200), Touch(300, 400)}, 200, 300},
        {{Touch(50, 60, kTouchEnded)}, 50, 60},
    };
    for (const Case& c : cases)
    {
        Touches(c.touches);
        EXPECT_EQ(m_Input->GetPointerPosition().x, c.x);
        EXPECT_EQ(m_Input->GetPointerPosition().y, c.y);
        EndFrame();
    }
    // Only indirect touches: the pointer stays where it was.
    Touches({Touch(5, 5, kTouchMoved, kTouchIndirect)});
    EXPECT_EQ(m_Input->GetPointerPosition().x, 50.0f);
    EXPECT_FALSE(m_Input->GetMouseButton(0));
}

TEST_F(GUIEventQueueTest, CancelledTouchSendsThePointerOffScreen)
{
    Touches({Touch(10, 10), Touch(20, 20, kTouchCanceled)});
    EXPECT_EQ(m_Input->GetPointerPosition().x, FLT_MAX);
    EXPECT_EQ(m_Input->GetPointerPosition().y, FLT_MAX);
}

TEST_F(GUIEventQueueTest, NoTouchesLeavePointerAndQueueAlone)
{
    m_Input->SetPointerPosition(Vector2f(7, 8));
    Touches({});
    EXPECT_EQ(m_Input->GetPointerPosition().x, 7.0f);
    EXPECT_EQ(m_Queue->GetEventCount(), 0);
}

TEST(TouchTable, ActiveTouchesAndRecordBounds)
{
    TouchRecord records[4];
    records[1].phase = kTouchEnded;
    records[2].type = kTouchIndirect;
    records[3].attachedToView = false;
    SetTouchRecords(records, 4);
    EXPECT_EQ(GetTouchCount(), 4u);
    EXPECT_EQ(GetActiveTouchCount(), 1u);
    TouchRecord out;
    EXPECT_TRUE(GetTouchRecord(3, out));
    EXPECT_FALSE(out.attachedToView);
    EXPECT_FALSE(GetTouchRecord(4, out));
    SetTouchRecords(nullptr, 0);
    EXPECT_EQ(GetTouchCount(), 0u);
}
} // namespace
