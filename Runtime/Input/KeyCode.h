// Key numbers 0..669 shared by the input manager, the platform layer, the immediate-mode GUI and
// XR input, with their fixed names. Stored input axes name their keys, so the names are part of
// the data format. 0 means no key.
#pragma once

#include <cstdint>

enum KeyCode : int32_t
{
    kKeyNone = 0,
#define DAVOR_KEY(code, Identifier, name) kKey##Identifier = code,
#include "Runtime/Input/KeyCodeList.h"
#undef DAVOR_KEY
    kKeyWorld0 = 160,            // "world 0" .. "world 95"
    kKeyKeypad0 = 256,           // "[0]" .. "[9]"
    kKeyF1 = 282,                // "f1" .. "f15"
    kKeyMouse0 = 323,            // mouse button n is kKeyMouse0 + n, n = 0..6
    kKeyJoystickButton0 = 330,   // "joystick button 0" .. "joystick button 19": any joystick
    kKeyJoystick1Button0 = 350,  // button B of joystick N: 330 + 20 * N + B
    kKeyCodeCount = 670,
};

constexpr int kJoystickButtonsPerJoystick = 20;
constexpr int kJoystickCount = 16;

inline bool IsValidKeyCode(int32_t code)
{
    return code >= 0 && code < kKeyCodeCount;
}

// The code's name; "" for codes without a key and for codes outside 0..669.
const char* KeyToString(int32_t code);
// The code of a name; 0 for the empty name and for names that are not a key's.
KeyCode StringToKey(const char* name);
// The code of button 0..19 of joystick 0..16 (0: any joystick); 0 when either is out of range.
KeyCode JoystickButtonToKey(int joystick, int button);

// The process-wide name-to-code map, built by the input manager class's start-up and freed at its
// shutdown. Lookups work without it (by scanning the names), only slower.
void InitializeKeyNameMap();
void CleanupKeyNameMap();
