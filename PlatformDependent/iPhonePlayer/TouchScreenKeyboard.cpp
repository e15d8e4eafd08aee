#include "PlatformDependent/iPhonePlayer/TouchScreenKeyboard.h"

#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"

namespace
{
bool s_KeyboardShowPending = false;
}

TouchScreenKeyboard::TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                         const char* placeholder, int32_t characterLimit)
    : m_KeyboardType(keyboardType)
    , m_Placeholder(placeholder != nullptr ? placeholder : "")
    , m_Autocorrection(autocorrection)
    , m_Multiline(multiline)
    , m_Secure(secure)
    , m_Alert(alert)
    , m_CharacterLimit(characterLimit)
{
    KeyboardOpen(keyboardType, autocorrection, multiline, secure, alert, text, m_Placeholder.c_str(), characterLimit);
    s_KeyboardShowPending = true;
}

bool TouchScreenKeyboard::IsActive() const { return KeyboardIsActive(); }

void TouchScreenKeyboard::SetActive(bool active)
{
    if (active)
        KeyboardShow();
    else
        KeyboardLoseFocus();
}

int TouchScreenKeyboard::GetStatus() const { return KeyboardGetStatus(); }
void TouchScreenKeyboard::SetHideInput(bool hidden) { KeyboardSetInputHidden(hidden); }
core::string TouchScreenKeyboard::GetText() const { return KeyboardGetText(); }
void TouchScreenKeyboard::SetText(const char* text) { KeyboardSetText(text); }

void TouchScreenKeyboard::SetCharacterLimit(int32_t limit)
{
    m_CharacterLimit = limit;
    KeyboardSetCharacterLimit(limit);
}

void TouchScreenKeyboard::GetSelection(int& start, int& length) const { KeyboardGetSelection(start, length); }
void TouchScreenKeyboard::SetSelection(int start, int length) { KeyboardSetSelection(start, length); }

void SetKeyboardShowPending(bool pending) { s_KeyboardShowPending = pending; }
bool IsKeyboardShowPending() { return s_KeyboardShowPending; }

void ApplyPendingKeyboardShow()
{
    if (!s_KeyboardShowPending)
        return;
    s_KeyboardShowPending = false;
    KeyboardShow();
}

void EngineHideKeyboard()
{
    KeyboardLoseFocus();
}
