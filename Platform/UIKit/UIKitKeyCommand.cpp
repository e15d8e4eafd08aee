#include "Platform/UIKit/UIKitKeyCommand.h"

// Private-use characters, so that no typed text equals them.
const char16_t UIKeyInputUpArrow[] = u"\uF700";
const char16_t UIKeyInputDownArrow[] = u"\uF701";
const char16_t UIKeyInputLeftArrow[] = u"\uF702";
const char16_t UIKeyInputRightArrow[] = u"\uF703";
const char16_t UIKeyInputEscape[] = u"\x1B";
