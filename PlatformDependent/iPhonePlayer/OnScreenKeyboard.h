// The on-screen keyboard of the shell: one text input (single- or multi-line) that scripts open,
// its status (editing, done, cancelled, focus lost), a character limit that cuts rather than refuses,
// refused emoji, hidden input, selection and the keyboard's area; and the engine's entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct KeyboardParams
{
    const char* text = nullptr; // UTF-8; none means empty
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
    int32_t characterLimit = 0; // 0: no limit
};

enum KeyboardStatus : int32_t
{
    kKeyboardEditing = 0,
    kKeyboardDone = 1,
    kKeyboardCancelled = 2,
    kKeyboardLostFocus = 3,
};

struct KeyboardRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

class KeyboardDelegate
{
public:
    // Creates the instance; a second call asserts and creates nothing.
    static void Initialize();
    static KeyboardDelegate& Instance();
    static KeyboardDelegate* Existing();
    // Destroys the instance (tests, a restarted player).
    static void Destroy();
    static void StartReorientation();
    static void FinishReorientation();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    // The hide that Hide schedules 0.05 seconds later; the frame loop runs it when due.
    bool IsHidePending() const { return m_HidePending; }
    void HideUIDelayed();

    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();

    // System keyboard notifications; frames in the engine view's points.
    void KeyboardWillShow(const KeyboardRect& endFrame, float viewHeight);
    void KeyboardDidShow() { m_Active = true; }
    void KeyboardWillHide() { SystemHideKeyboard(); }
    void SystemHideKeyboard();

    void ShouldHideInput(bool flag);
    void UpdateInputHidden();

    // A proposed edit of the text in use: the range [location, location + length) replaced by the
    // UTF-8 replacement. True when the platform should apply it; on false the text may have been
    // changed here (a cut edit).
    bool ShouldChangeText(size_t location, size_t length, const char* replacement);

    // Typing into the input in use at its selection, as the platform's text input delivers it: the
    // edit goes through ShouldChangeText and is applied when accepted; the caret follows it.
    void InsertText(const char* utf8);
    // Deletes the selection, or the character (a whole surrogate pair) before the caret.
    void DeleteBackward();
    // Whether the input takes typing now (a request open and not hidden by a pending hide).
    bool IsTakingText() const { return m_Status == kKeyboardEditing && m_FirstResponder; }

    core::string GetText() const;
    void SetText(const char* utf8);
    void QuerySelection(int& location, int& length) const;
    void AssignSelection(int location, int length);
    KeyboardRect QueryArea() const;
    void SetCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }

    bool IsActive() const { return m_Active; }
    int32_t GetStatus() const { return m_Status; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsEditViewVisible() const { return m_EditViewVisible; }
    bool IsMultiline() const { return m_Multiline; }
    int64_t GetReturnKeyType() const { return m_InputHidden ? 9 : 0; }
    int64_t GetAutocapitalization() const { return m_Capitalization; }
    const KeyboardParams& GetCachedParams() const { return m_Cached; }

private:
    KeyboardDelegate() = default;
    bool CurrentTextShouldChange(size_t location, size_t length, const dynamic_array<uint16_t>& replacement);
    dynamic_array<uint16_t>& TextInUse() { return m_Multiline ? m_TextView : m_TextField; }
    const dynamic_array<uint16_t>& TextInUse() const { return m_Multiline ? m_TextView : m_TextField; }

    dynamic_array<uint16_t> m_TextView;
    dynamic_array<uint16_t> m_TextField;
    dynamic_array<uint16_t> m_InitialText;
    core::string m_Placeholder;
    KeyboardParams m_Cached;
    KeyboardRect m_Area;
    KeyboardRect m_EditFrame;
    int64_t m_KeyboardType = 0;
    int64_t m_Capitalization = 2;
    int m_SelectionStart = 0;
    int m_SelectionEnd = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    int32_t m_Status = kKeyboardEditing;
    int32_t m_CharacterLimit = 0;
    bool m_Rotating = false;
    bool m_EditViewVisible = false;
    bool m_FirstResponder = false;
    bool m_HidePending = false;
};

// Whether a UTF-16 replacement holds an emoji.
bool TextContainsEmoji(const uint16_t* units, size_t count);

// Engine entry points.
void KeyboardOpen(int typeIndex, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder, int32_t characterLimit);
void KeyboardShow();
void KeyboardLoseFocus();
void KeyboardSetText(const char* text);
core::string KeyboardGetText();
bool KeyboardIsActive();
int KeyboardGetStatus();
void KeyboardSetInputHidden(bool hidden);
void KeyboardSetCharacterLimit(int32_t limit);
void KeyboardGetSelection(int& location, int& length);
void KeyboardSetSelection(int location, int length);
