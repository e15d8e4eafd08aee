// Hardware keys: key commands become engine key presses, a key is released when half a second
// passes without a command for it (the platform reports no key-up), and every press becomes the
// input manager's key state, a GUI key event and typed text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/UIKit/UIKitKeyCommand.h"

// The key state, a GUI key event (type 4 or 5 with its key code and character) and, on a press
// of codes 1..127, the code appended to the typed text.
void PostKeyEvent(int32_t keyCode, bool down);
// Where every hardware key goes: PostKeyEvent unless the legacy input manager is off.
void EngineSetKeyStateBoth(int32_t keyCode, bool down);
// The command's text to the event-based input backend's keyboard, when that backend runs.
void EngineNewInputTextCommand(const UIKitKeyCommand& command);
// The key code of a key name; 0 for a name that is not a key's.
int32_t EngineInputNameToCode(const char* name);
// Whether the legacy input manager receives keys (the player setting turning it off clears this).
void SetLegacyKeyInput(bool on);

class HardwareKeyboard
{
public:
    static constexpr size_t kCommandCount = 126;
    static constexpr double kReleaseDelay = 0.5;

    HardwareKeyboard();

    // The commands offered; null while an on-screen text input is open (status 0).
    const UIKitKeyCommand* KeyCommands(int onScreenKeyboardStatus, size_t& count);
    static bool IsValidCodeForButton(int code) { return code > 0 && code < 128; }
    void HandleCommand(const UIKitKeyCommand& command);
    // Releases every key whose last command is more than half a second old.
    void ProcessKeyboard();

    // Seconds since 1970; tests replace it (null restores the system clock).
    void SetClock(double (*clock)()) { m_Clock = clock; }
    size_t GetPressedKeyCount() const { return m_PressedCount; }

private:
    void CreateKeyboard();
    double Now() const;

    UIKitKeyCommand m_Commands[kCommandCount];
    bool m_CommandsBuilt = false;

    struct PressedKey
    {
        int32_t key;
        double time;
    };
    // Sorted by key; a key code is below 670, so the table never needs more rows.
    static constexpr size_t kMaxPressed = 670;
    PressedKey m_Pressed[kMaxPressed];
    size_t m_PressedCount = 0;
    double (*m_Clock)() = nullptr;
};

HardwareKeyboard& GetHardwareKeyboard();
