#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/Tests/InputTestSupport.h"

namespace
{
double s_KeyClock = 0.0;
double KeyClock()
{
    return s_KeyClock;
}

class HardwareKeyboardTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        s_KeyClock = 1000.0;
        m_Keyboard.SetClock(&KeyClock);
        SetLegacyKeyInput(true);
        GUIEventManager::Get()->Clear();
    }
    void TearDown() override
    {
        SetLegacyKeyInput(true);
        InputFixture::TearDown();
    }

    struct KeyEvent
    {
        int32_t type;
        int32_t key;
        int32_t character;
        bool hasText;
    };
    std::vector<KeyEvent> Drain()
    {
        std::vector<KeyEvent> out;
        InputEvent e;
        while (GUIEventManager::Get()->PopEvent(e))
            out.push_back({e.type, e.keycode, e.character, e.GetText() != nullptr});
        return out;
    }
    void Press(const char16_t* input, int64_t flags = 0) { m_Keyboard.HandleCommand(UIKitKeyCommand{input, flags}); }

    HardwareKeyboard m_Keyboard;
};

TEST_F(HardwareKeyboardTest, HeldKeyGivesOneDownAndItsUpHalfASecondAfterTheLastRepeat)
{
    Press(u"a");
    EXPECT_EQ(m_Input->GetTypedText(), "a");
    s_KeyClock += 0.3;
    Press(u"a"); // repeat
    s_KeyClock += 0.4;
    m_Keyboard.ProcessKeyboard(); // 0.4 after the repeat: still held
    EXPECT_TRUE(m_Input->GetKey('a'));
    s_KeyClock += 0.11;
    m_Input->EndFrame();
    m_Keyboard.ProcessKeyboard();
    EXPECT_TRUE(m_Input->GetKeyUp('a'));
    EXPECT_FALSE(m_Input->GetKey('a'));

    std::vector<KeyEvent> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kInputEventKeyDown);
    EXPECT_EQ(events[0].key, 'a');
    EXPECT_EQ(events[0].character, 'a');
    EXPECT_FALSE(events[0].hasText); // key and character travel in their own fields
    EXPECT_EQ(events[1].type, kInputEventKeyUp);
    EXPECT_EQ(events[1].key, 'a');
    EXPECT_EQ(m_Keyboard.GetPressedKeyCount(), 0u);
}

TEST_F(HardwareKeyboardTest, CommandsMapToKeys)
{
    struct Case
    {
        const char16_t* input;
        int64_t flags;
        const char* key;
    };
    const Case cases[] = {
        {u"Q", kUIKeyModifierShift, "left shift"},
        {u"5", kUIKeyModifierNumericPad, "[5]"},
        {u"=", kUIKeyModifierNumericPad, "equals"},
        {u"\r", kUIKeyModifierNumericPad, "enter"},
        {u"*", kUIKeyModifierNumericPad, "[*]"},
        {u"", kUIKeyModifierCommand, "left cmd"},
        {u"", kUIKeyModifierAlphaShift, "caps lock"},
        {u"x", kUIKeyModifierControl | kUIKeyModifierAlternate, "left alt"}, // the later flag wins
        {UIKeyInputUpArrow, 0, "up"},
        {UIKeyInputLeftArrow, 0, "left"},
        {UIKeyInputEscape, 0, "escape"},
        {u"\t", 0, "tab"},
        {u";", 0, ";"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        Press(c.input, c.flags);
        std::vector<KeyEvent> events = Drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].key, StringToKey(c.key));
        EXPECT_NE(events[0].key, 0);
        s_KeyClock += 1.0;
        m_Keyboard.ProcessKeyboard();
        Drain();
    }
}

TEST_F(HardwareKeyboardTest, KeysOutsideTheTableArePressedAsCodeZero)
{
    Press(u"\u00e9");
    std::vector<KeyEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 0);
    EXPECT_EQ(events[0].character, 0);
    EXPECT_EQ(m_Input->GetTypedText(), "");
}

TEST_F(HardwareKeyboardTest, CommandListOfferedOnlyWhileNoTextInputIsOpen)
{
    size_t count = 1;
    EXPECT_EQ(m_Keyboard.KeyCommands(0, count), nullptr);
    EXPECT_EQ(count, 0u);
    const UIKitKeyCommand* list = m_Keyboard.KeyCommands(1, count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 126u);
    EXPECT_EQ(list[0].input[0], u'1');
    EXPECT_EQ(list[35].input[0], u'\\');
    EXPECT_EQ(list[72].input[0], u'\\');
    EXPECT_EQ(list[73].modifierFlags, kUIKeyModifierNumericPad);
    EXPECT_EQ(list[116].input, UIKeyInputUpArrow);
    EXPECT_EQ(list[121].input[0], 0);
    EXPECT_EQ(list[125].modifierFlags, kUIKeyModifierCommand);
}

TEST_F(HardwareKeyboardTest, LegacyInputOffSendsNoKeyEvents)
{
    SetLegacyKeyInput(false);
    Press(u"a");
    EXPECT_TRUE(Drain().empty());
    EXPECT_FALSE(m_Input->GetKey('a'));
}

TEST_F(HardwareKeyboardTest, PostKeyEventCharacters)
{
    struct Case
    {
        int32_t key;
        int32_t character;
        std::string typed;
    };
    const Case cases[] = {
        {'a', 'a', "a"},
        {kKeyEscape, 0x1b, "\x1b"}, // name longer than one character: the code itself
        {StringToKey("up"), 0, ""},
    };
    for (const Case& c : cases)
    {
        m_Input->EndFrame();
        PostKeyEvent(c.key, true);
        PostKeyEvent(c.key, false);
        std::vector<KeyEvent> events = Drain();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].key, c.key);
        EXPECT_EQ(events[0].character, c.character);
        EXPECT_EQ(events[1].character, c.character);
        EXPECT_EQ(m_Input->GetTypedText(), c.typed);
    }
}
} // namespace
