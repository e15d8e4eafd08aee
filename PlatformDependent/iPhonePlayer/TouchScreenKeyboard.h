// The engine's on-screen keyboard object: a thin record whose operations forward to the shell's
// keyboard entry points. Showing is deferred to the next display-link tick so that the view
// hierarchy never changes inside an engine frame.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class TouchScreenKeyboard
{
public:
    // Opens the shell's keyboard with these settings and asks for it to be shown on the next tick.
    TouchScreenKeyboard(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                        const char* placeholder, int32_t characterLimit);

    bool IsActive() const;
    void SetActive(bool active);
    int GetStatus() const;
    void SetHideInput(bool hidden);
    core::string GetText() const;
    void SetText(const char* text);
    void SetCharacterLimit(int32_t limit);
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    void GetSelection(int& start, int& length) const;
    void SetSelection(int start, int length);

private:
    int32_t m_KeyboardType;
    core::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
    int32_t m_CharacterLimit;
};

// The show request the frame loop applies at the start of its next tick, before that tick's frame.
void SetKeyboardShowPending(bool pending);
bool IsKeyboardShowPending();
// Shows the keyboard when a request is pending and clears the request.
void ApplyPendingKeyboardShow();
// Closes an open keyboard; a scene load calls it before integrating the scene.
void EngineHideKeyboard();
