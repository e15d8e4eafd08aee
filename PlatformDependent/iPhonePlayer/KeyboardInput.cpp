#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"

#include <sys/time.h>

#include "PlatformDependent/iPhonePlayer/NewInputBackend.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"

namespace
{
bool s_LegacyKeyInput = true;

// Shared by the command list's plain characters; the backslash is in it twice on purpose.
constexpr char16_t kPlainKeys[] = u"1234567890-=qwertyuiop[]asdfghjkl;'\\`zxcvbnm,./!@#$%^&*()_+{}:\"|<>?~ \t\r\x08\\";
constexpr char16_t kKeypadKeys[] = u"1234567890-=*+/.\r";
constexpr char16_t kShiftedKeys[] = u"QWERTYUIOPASDFGHJKLZXCVBNM";
static_assert(sizeof(kPlainKeys) / sizeof(char16_t) - 1 == 73, "73 plain keys");

// One terminated unit per entry, so that each command's input is its own text.
char16_t s_Inputs[sizeof(kPlainKeys) / sizeof(char16_t) + sizeof(kKeypadKeys) / sizeof(char16_t) + sizeof(kShiftedKeys) / sizeof(char16_t)][2];

const char* KeypadName(char c)
{
    switch (c)
    {
        case '\r': return "enter";
        case '*': return "[*]";
        case '+': return "[+]";
        case '-': return "[-]";
        case '.': return "[.]";
        case '/': return "[/]";
        case '=': return "equals";
        case '0': return "[0]";
        case '1': return "[1]";
        case '2': return "[2]";
        case '3': return "[3]";
        case '4': return "[4]";
        case '5': return "[5]";
        case '6': return "[6]";
        case '7': return "[7]";
        case '8': return "[8]";
        case '9': return "[9]";
        default: return nullptr;
    }
}

double SystemSeconds()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}
} // namespace

void SetLegacyKeyInput(bool on)
{
    s_LegacyKeyInput = on;
}

int32_t EngineInputNameToCode(const char* name)
{
    return StringToKey(name);
}

void EngineSetKeyStateBoth(int32_t keyCode, bool down)
{
    if (NewInputContext* newInput = GetNewInputContext())
        SetKeyboardDeviceKey(*newInput, keyCode, down);
    if (s_LegacyKeyInput)
        PostKeyEvent(keyCode, down);
}

void EngineNewInputTextCommand(const UIKitKeyCommand& command)
{
    if (NewInputContext* newInput = GetNewInputContext())
        QueueKeyCommandText(*newInput, command);
}

void PostKeyEvent(int32_t keyCode, bool down)
{
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->SetKeyState(keyCode, down);

    InputEvent e(0);
    e.type = down ? kInputEventKeyDown : kInputEventKeyUp;
    e.keycode = static_cast<uint16_t>(keyCode);
    if (keyCode >= 1 && keyCode <= 127)
    {
        const char* name = KeyToString(keyCode);
        const bool oneCharacterName = name[0] != '\0' && name[1] == '\0';
        e.character = oneCharacterName ? static_cast<unsigned char>(name[0]) : static_cast<uint16_t>(keyCode);
    }

    if (down && keyCode >= 1 && keyCode <= 127 && input != nullptr)
    {
        const char typed[2] = {static_cast<char>(keyCode), '\0'};
        input->AppendTypedText(typed);
    }
    if (GUIEventManager* queue = GUIEventManager::Get())
        queue->QueueEvent(e);
}

HardwareKeyboard::HardwareKeyboard() = default;

double HardwareKeyboard::Now() const
{
    return m_Clock != nullptr ? m_Clock() : SystemSeconds();
}

void HardwareKeyboard::CreateKeyboard()
{
    size_t n = 0;
    size_t unit = 0;
    auto addChars = [&](const char16_t* chars, int64_t flags) {
        for (const char16_t* c = chars; *c != 0; ++c)
        {
            s_Inputs[unit][0] = *c;
            s_Inputs[unit][1] = 0;
            m_Commands[n++] = UIKitKeyCommand{s_Inputs[unit++], flags};
        }
    };
    addChars(kPlainKeys, 0);
    addChars(kKeypadKeys, kUIKeyModifierNumericPad);
    addChars(kShiftedKeys, kUIKeyModifierShift);
    for (const char16_t* special : {UIKeyInputUpArrow, UIKeyInputDownArrow, UIKeyInputLeftArrow, UIKeyInputRightArrow, UIKeyInputEscape})
        m_Commands[n++] = UIKitKeyCommand{special, 0};
    for (int64_t flag : {kUIKeyModifierAlphaShift, kUIKeyModifierShift, kUIKeyModifierControl, kUIKeyModifierAlternate, kUIKeyModifierCommand})
        m_Commands[n++] = UIKitKeyCommand{u"", flag};
    m_CommandsBuilt = true;
}

const UIKitKeyCommand* HardwareKeyboard::KeyCommands(int onScreenKeyboardStatus, size_t& count)
{
    count = 0;
    if (onScreenKeyboardStatus == 0)
        return nullptr;
    if (!m_CommandsBuilt)
        CreateKeyboard();
    count = kCommandCount;
    return m_Commands;
}

void HardwareKeyboard::HandleCommand(const UIKitKeyCommand& command)
{
    const char16_t* input = command.input != nullptr ? command.input : u"";
    const char c = static_cast<char>(static_cast<int8_t>(input[0]));
    const int64_t flags = command.modifierFlags;
    EngineNewInputTextCommand(command);

    int32_t key = IsValidCodeForButton(c) ? c : 0;
    if (flags & kUIKeyModifierAlphaShift)
        key = EngineInputNameToCode("caps lock");
    if (flags & kUIKeyModifierShift)
        key = EngineInputNameToCode("left shift");
    if (flags & kUIKeyModifierControl)
        key = EngineInputNameToCode("left ctrl");
    if (flags & kUIKeyModifierAlternate)
        key = EngineInputNameToCode("left alt");
    if (flags & kUIKeyModifierCommand)
        key = EngineInputNameToCode("left cmd");
    if (flags & kUIKeyModifierNumericPad)
    {
        if (const char* name = KeypadName(c))
            key = EngineInputNameToCode(name);
    }
    if (input == UIKeyInputUpArrow)
        key = EngineInputNameToCode("up");
    else if (input == UIKeyInputDownArrow)
        key = EngineInputNameToCode("down");
    else if (input == UIKeyInputRightArrow)
        key = EngineInputNameToCode("right");
    else if (input == UIKeyInputLeftArrow)
        key = EngineInputNameToCode("left");
    else if (input == UIKeyInputEscape)
        key = EngineInputNameToCode("escape");

    const double now = Now();
    size_t at = 0;
    while (at < m_PressedCount && m_Pressed[at].key < key)
        ++at;
    if (at < m_PressedCount && m_Pressed[at].key == key)
    {
        m_Pressed[at].time = now; // a repeat, not a new press
        return;
    }
    if (m_PressedCount == kMaxPressed)
        return;
    EngineSetKeyStateBoth(key, true);
    for (size_t i = m_PressedCount; i > at; --i)
        m_Pressed[i] = m_Pressed[i - 1];
    m_Pressed[at] = PressedKey{key, now};
    ++m_PressedCount;
}

void HardwareKeyboard::ProcessKeyboard()
{
    if (m_PressedCount == 0)
        return;
    const double now = Now();
    int32_t released[kMaxPressed];
    size_t releasedCount = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_PressedCount; ++i)
    {
        if (now - m_Pressed[i].time > kReleaseDelay)
            released[releasedCount++] = m_Pressed[i].key;
        else
            m_Pressed[kept++] = m_Pressed[i];
    }
    m_PressedCount = kept;
    for (size_t i = 0; i < releasedCount; ++i)
        EngineSetKeyStateBoth(released[i], false);
}

HardwareKeyboard& GetHardwareKeyboard()
{
    static HardwareKeyboard s_Keyboard;
    return s_Keyboard;
}
