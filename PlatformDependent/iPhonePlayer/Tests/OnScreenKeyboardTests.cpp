#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "PlatformDependent/iPhonePlayer/TouchScreenKeyboard.h"

namespace
{
class OnScreenKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override { KeyboardDelegate::Destroy(); }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        SetKeyboardShowPending(false);
    }
    KeyboardDelegate& Open(const char* text, int32_t limit, int typeIndex = 0)
    {
        KeyboardOpen(typeIndex, true, false, false, false, text, "name", limit);
        return KeyboardDelegate::Instance();
    }
    static std::string Text(const KeyboardDelegate& k) { return k.GetText().c_str(); }
};

TEST_F(OnScreenKeyboardTest, CharacterLimitCutsInsteadOfRefusing)
{
    struct Case
    {
        const char* initial;
        size_t location, length;
        const char* replacement;
        bool accepted;
        const char* after; // the text after the call (before the platform applies an accepted edit)
    };
    const Case cases[] = {
        {"abc", 3, 0, "defg", false, "abcde"},
        {"abcde", 5, 0, "x", false, "abcde"},
        {"abcde", 2, 0, "x", false, "abcde"},
        {"abcde", 4, 1, "", true, "abcde"},            // a deletion
        {"abc", 3, 0, "de", true, "abc"},              // fits
        {"abc", 1, 1, "xyz\u2764", false, "axyzc"},    // pasted past the limit: cut, no emoji test
        {"abcd", 4, 0, "\U0001F600", false, "abcd"},   // never half of a surrogate pair
        {"abc", 3, 0, "\U0001D11Ez", false, "abc\U0001D11E"},
        {"abc", 4, 0, "d", false, "abc"},              // range past the end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.initial) + " + " + c.replacement);
        KeyboardDelegate& k = Open(c.initial, 5);
        EXPECT_EQ(k.ShouldChangeText(c.location, c.length, c.replacement), c.accepted);
        EXPECT_EQ(Text(k), c.after);
    }
}

TEST_F(OnScreenKeyboardTest, EmojiAreRefused)
{
    struct Case
    {
        const char* replacement;
        bool accepted;
    };
    const Case cases[] = {
        {"abc", true}, {"\u2764", false}, {"1\u20E3", false}, {"\u00A9", false}, {"\U0001F600", false},
        {"\u00E9t\u00E9", true}, {"\u4E2D", true}, {"\U00020000", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.replacement);
        KeyboardDelegate& k = Open("", 0);
        EXPECT_EQ(k.ShouldChangeText(0, 0, c.replacement), c.accepted);
    }
}

TEST_F(OnScreenKeyboardTest, StatusLifecycleAndCancelledText)
{
    EXPECT_EQ(KeyboardGetStatus(), kKeyboardCancelled); // no keyboard yet
    int location = 7, length = 7;
    KeyboardGetSelection(location, length);
    EXPECT_EQ(location, 0);
    EXPECT_FALSE(KeyboardIsActive());

    KeyboardDelegate& k = Open("start", 0);
    EXPECT_EQ(k.GetStatus(), kKeyboardEditing);
    EXPECT_TRUE(k.IsActive());
    KeyboardSetText("typed");
    EXPECT_EQ(Text(k), "typed");
    k.TextInputCancel();
    EXPECT_EQ(k.GetStatus(), kKeyboardCancelled);
    EXPECT_EQ(Text(k), "start");
    EXPECT_TRUE(k.IsHidePending());

    Open("", 0);
    k.TextInputDone();
    k.TextInputLostFocus(); // done stays done
    EXPECT_EQ(k.GetStatus(), kKeyboardDone);
}

TEST_F(OnScreenKeyboardTest, InputHidingOnlyForKeyboardsWithAReturnKey)
{
    KeyboardSetInputHidden(true);
    struct Case
    {
        int typeIndex; // engine index
        bool hidden;
    };
    const Case cases[] = {{0, true}, {4, false}, {11, false}, {7, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeIndex);
        KeyboardDelegate& k = Open("", 0, c.typeIndex);
        EXPECT_EQ(k.IsInputHidden(), c.hidden);
        EXPECT_EQ(k.GetReturnKeyType(), c.hidden ? 9 : 0);
    }
}

TEST_F(OnScreenKeyboardTest, TypeTableAndCapitalisation)
{
    struct Case
    {
        int index;
        int64_t type;
        int64_t capitalization;
    };
    const Case cases[] = {{0, 0, 2}, {3, 3, 0}, {7, 7, 0}, {8, 0, 2}, {10, 10, 0}, {11, 8, 2}, {99, 0, 2}};
    for (const Case& c : cases)
    {
        KeyboardDelegate& k = Open("", 0, c.index);
        EXPECT_EQ(k.GetCachedParams().keyboardType, c.type);
        EXPECT_EQ(k.GetAutocapitalization(), c.capitalization);
    }
}

TEST_F(OnScreenKeyboardTest, RotationKeepsStateThroughTheSystemHide)
{
    KeyboardDelegate& k = Open("", 0);
    k.Show();
    k.KeyboardWillShow(KeyboardRect{0, 500, 320, 216}, 568);
    k.KeyboardDidShow();
    KeyboardDelegate::StartReorientation();
    k.KeyboardWillHide();
    EXPECT_TRUE(k.IsActive());
    EXPECT_EQ(k.QueryArea().height > 0.0f, true);
    KeyboardDelegate::FinishReorientation();
    k.HideUIDelayed();
    k.KeyboardWillHide();
    EXPECT_FALSE(k.IsActive());
    EXPECT_EQ(k.QueryArea().height, 0.0f);
}

TEST_F(OnScreenKeyboardTest, SelectionStaysInsideTheText)
{
    KeyboardDelegate& k = Open("hello", 0);
    int location = 0, length = 0;
    k.QuerySelection(location, length);
    EXPECT_EQ(location, 5);
    KeyboardSetSelection(1, 10);
    KeyboardGetSelection(location, length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 4);
}

TEST_F(OnScreenKeyboardTest, EngineKeyboardIsShownOnTheNextTickAndClosedBySceneLoads)
{
    TouchScreenKeyboard keyboard("x", 0, true, false, false, false, "hint", 0);
    EXPECT_TRUE(IsKeyboardShowPending());
    EXPECT_FALSE(KeyboardDelegate::Instance().IsEditViewVisible());
    ApplyPendingKeyboardShow();
    EXPECT_FALSE(IsKeyboardShowPending());
    EXPECT_EQ(keyboard.GetStatus(), kKeyboardEditing);
    EXPECT_EQ(std::string(keyboard.GetText().c_str()), "x");
    keyboard.SetCharacterLimit(3);
    EXPECT_EQ(keyboard.GetCharacterLimit(), 3);
    EngineHideKeyboard();
    EXPECT_EQ(keyboard.GetStatus(), kKeyboardLostFocus);
}

TEST_F(OnScreenKeyboardTest, TypingAndDeletingAtTheCaret)
{
    KeyboardDelegate& k = Open("a\U0001F600", 0);
    k.DeleteBackward(); // the whole pair
    EXPECT_EQ(Text(k), "a");
    k.AssignSelection(0, 0);
    k.InsertText("xy");
    EXPECT_EQ(Text(k), "xya");
    k.AssignSelection(1, 2);
    k.InsertText("Z");
    EXPECT_EQ(Text(k), "xZ");
    k.DeleteBackward();
    k.DeleteBackward();
    k.DeleteBackward(); // nothing left before the caret
    EXPECT_EQ(Text(k), "");
}
} // namespace
