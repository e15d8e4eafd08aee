// A key command as the platform reports a hardware key press or repeat: the input text in UTF-16
// units and the modifier flags. The arrow and escape inputs are distinct objects compared by
// address, as the toolkit's own constants are.
#pragma once

#include <cstdint>

enum UIKitKeyModifierFlags : int64_t
{
    kUIKeyModifierAlphaShift = 0x10000,
    kUIKeyModifierShift = 0x20000,
    kUIKeyModifierControl = 0x40000,
    kUIKeyModifierAlternate = 0x80000,
    kUIKeyModifierCommand = 0x100000,
    kUIKeyModifierNumericPad = 0x200000,
};

extern const char16_t UIKeyInputUpArrow[];
extern const char16_t UIKeyInputDownArrow[];
extern const char16_t UIKeyInputLeftArrow[];
extern const char16_t UIKeyInputRightArrow[];
extern const char16_t UIKeyInputEscape[];

struct UIKitKeyCommand
{
    const char16_t* input = u""; // terminated UTF-16 text, never null
    int64_t modifierFlags = 0;
};
