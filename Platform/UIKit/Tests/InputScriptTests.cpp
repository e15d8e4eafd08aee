#include "Platform/UIKit/InputScript.h"

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Utilities/Tests/ErrorRecorder.h"

namespace
{
class InputScriptTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        GetScreenManager().SetScreenSize(200, 100);
        m_View = UIKitView{0.0f, 0.0f, 200.0f, 100.0f};
        m_Touches.SetDavorView(&m_View);
    }
    void TearDown() override
    {
        SetTouchRecords(nullptr, 0);
        InputFixture::TearDown();
    }
    Touch Only()
    {
        Touch t{};
        EXPECT_EQ(m_Touches.GetTouchCount(), 1u);
        EXPECT_TRUE(m_Touches.GetTouchRecord(0, t));
        return t;
    }

    UIKitView m_View;
    TouchInput m_Touches;
    HardwareKeyboard m_Keyboard;
    InputScript m_Script;
};

TEST_F(InputScriptTest, DrivesTouchesFramesAndKeys)
{
    ASSERT_TRUE(m_Script.Load("# a drag and a key\n"
                              "touch 1 began 10 90\n"
                              "key a\n"
                              "frame\n"
                              "wait 0.25\n"
                              "touch 1 moved 30 90\n"
                              "frame\n"
                              "wait 1\n"
                              "touch 1 ended 30 90\n"
                              "frame\n"));
    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    Touch t = Only();
    EXPECT_EQ(t.phase, kTouchBegan);
    EXPECT_FLOAT_EQ(t.position.y, 10.0f);
    EXPECT_TRUE(m_Input->GetKeyDown('a'));

    m_Input->EndFrame();
    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    t = Only();
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 20.0f);
    EXPECT_FLOAT_EQ(t.timeDelta, 0.25f);

    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    EXPECT_EQ(Only().phase, kTouchEnded);
    EXPECT_TRUE(m_Input->GetKeyUp('a')); // released a second after its only command
    EXPECT_FALSE(m_Script.RunFrame(m_Touches, m_Keyboard));
}

TEST_F(InputScriptTest, MouseIsOneFingerAndOtherFingersStayListed)
{
    ASSERT_TRUE(m_Script.Load("touch 2 began 5 5\nmouse down 50 50\nframe\nmouse move 60 50\nframe\nmouse up 60 50\nframe\n"));
    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    EXPECT_EQ(m_Touches.GetTouchCount(), 2u);
    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    Touch finger{}, mouse{};
    ASSERT_TRUE(m_Touches.GetTouchRecord(0, finger));
    ASSERT_TRUE(m_Touches.GetTouchRecord(1, mouse));
    EXPECT_EQ(finger.phase, kTouchStationary); // not cancelled by the mouse's events
    EXPECT_EQ(mouse.phase, kTouchMoved);
    ASSERT_TRUE(m_Script.RunFrame(m_Touches, m_Keyboard));
    ASSERT_TRUE(m_Touches.GetTouchRecord(1, mouse));
    EXPECT_EQ(mouse.phase, kTouchEnded);
}

TEST_F(InputScriptTest, BadLinesAreReportedWithTheirNumber)
{
    const char* bad[] = {
        "touch 0 began 1 1",     "touch 1 pressed 1 1", "touch 1 began x 1", "mouse click 1 1",
        "key abc",               "key a hyper",         "wait -1",           "jump",
    };
    for (const char* line : bad)
    {
        SCOPED_TRACE(line);
        ErrorRecorder errors;
        std::string text = std::string("frame\n") + line + "\n";
        EXPECT_FALSE(m_Script.Load(text.c_str()));
        EXPECT_TRUE(errors.Contains("Input script line 2:"));
    }
}
} // namespace
