#include "Runtime/Input/KeyCode.h"

#include <cstring>
#include <map>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/STLAllocator.h"

namespace
{
constexpr int kMaxKeyNameLength = 24; // "joystick 16 button 19" and its terminator fit

struct KeyName
{
    char text[kMaxKeyNameLength] = {};
};

struct KeyNameTable
{
    KeyName names[kKeyCodeCount];
};

constexpr void CopyText(KeyName& out, const char* text)
{
    int i = 0;
    for (; text[i] != '\0' && i < kMaxKeyNameLength - 1; ++i)
        out.text[i] = text[i];
    out.text[i] = '\0';
}

constexpr int AppendText(KeyName& out, int at, const char* text)
{
    for (int i = 0; text[i] != '\0' && at < kMaxKeyNameLength - 1; ++i)
        out.text[at++] = text[i];
    out.text[at] = '\0';
    return at;
}

constexpr int AppendNumber(KeyName& out, int at, int number)
{
    char digits[12] = {};
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0 && at < kMaxKeyNameLength - 1)
        out.text[at++] = digits[--count];
    out.text[at] = '\0';
    return at;
}

constexpr KeyNameTable BuildKeyNameTable()
{
    KeyNameTable table{};
#define DAVOR_KEY(code, Identifier, name) CopyText(table.names[code], name);
#include "Runtime/Input/KeyCodeList.h"
#undef DAVOR_KEY
    // Printable ASCII except the capital letters: the key is named by its character.
    for (int c = 33; c <= 126; ++c)
    {
        if ((c >= 65 && c <= 90))
            continue;
        table.names[c].text[0] = static_cast<char>(c);
        table.names[c].text[1] = '\0';
    }
    for (int n = 0; n < 96; ++n)
        AppendNumber(table.names[kKeyWorld0 + n], AppendText(table.names[kKeyWorld0 + n], 0, "world "), n);
    for (int n = 0; n < 10; ++n)
    {
        KeyName& k = table.names[kKeyKeypad0 + n];
        AppendText(k, AppendNumber(k, AppendText(k, 0, "["), n), "]");
    }
    for (int n = 1; n <= 15; ++n)
        AppendNumber(table.names[kKeyF1 + n - 1], AppendText(table.names[kKeyF1 + n - 1], 0, "f"), n);
    for (int n = 0; n <= 6; ++n)
        AppendNumber(table.names[kKeyMouse0 + n], AppendText(table.names[kKeyMouse0 + n], 0, "mouse "), n);
    for (int b = 0; b < kJoystickButtonsPerJoystick; ++b)
    {
        KeyName& k = table.names[kKeyJoystickButton0 + b];
        AppendNumber(k, AppendText(k, 0, "joystick button "), b);
    }
    for (int j = 1; j <= kJoystickCount; ++j)
    {
        for (int b = 0; b < kJoystickButtonsPerJoystick; ++b)
        {
            KeyName& k = table.names[kKeyJoystickButton0 + kJoystickButtonsPerJoystick * j + b];
            int at = AppendNumber(k, AppendText(k, 0, "joystick "), j);
            AppendNumber(k, AppendText(k, at, " button "), b);
        }
    }
    return table;
}

constexpr KeyNameTable kKeyNames = BuildKeyNameTable();

static_assert(kKeyNames.names[kKeyCodeCount - 1].text[20] == '9' && kKeyNames.names[kKeyCodeCount - 1].text[21] == '\0',
              "the longest key name must fit");

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using KeyNameMap = std::map<const char*, KeyCode, CStringLess,
                            stl_allocator<std::pair<const char* const, KeyCode>, kMemResourceId>>;

KeyNameMap* s_KeyNameMap = nullptr;
KeyCode s_JoystickButtonBase = kKeyJoystickButton0;

KeyCode ScanForName(const char* name)
{
    // A later code wins over an earlier one with the same name, as in the map.
    for (int code = kKeyCodeCount - 1; code > 0; --code)
        if (std::strcmp(kKeyNames.names[code].text, name) == 0)
            return static_cast<KeyCode>(code);
    return kKeyNone;
}
} // namespace

const char* KeyToString(int32_t code)
{
    return IsValidKeyCode(code) ? kKeyNames.names[code].text : "";
}

KeyCode StringToKey(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return kKeyNone;
    if (s_KeyNameMap == nullptr)
        return ScanForName(name);
    auto it = s_KeyNameMap->find(name);
    return it != s_KeyNameMap->end() ? it->second : kKeyNone;
}

KeyCode JoystickButtonToKey(int joystick, int button)
{
    if (joystick < 0 || joystick > kJoystickCount || button < 0 || button >= kJoystickButtonsPerJoystick)
        return kKeyNone;
    return static_cast<KeyCode>(s_JoystickButtonBase + kJoystickButtonsPerJoystick * joystick + button);
}

void InitializeKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    s_KeyNameMap = DAVOR_NEW(KeyNameMap, kMemResource)();
    for (int code = 0; code < kKeyCodeCount; ++code)
        (*s_KeyNameMap)[kKeyNames.names[code].text] = static_cast<KeyCode>(code);
    auto it = s_KeyNameMap->find("joystick button 0");
    s_JoystickButtonBase = it != s_KeyNameMap->end() ? it->second : kKeyNone;
}

void CleanupKeyNameMap()
{
    DAVOR_DELETE(s_KeyNameMap, kMemResource);
    s_KeyNameMap = nullptr;
}
