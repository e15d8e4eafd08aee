// One discrete input event (pointer button, pointer motion, key) as the immediate-mode GUI and
// the script event API receive it through the event queue. The event owns one text; copies
// duplicate it.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector2.h"

enum InputEventType : int32_t
{
    kInputEventMouseDown = 0,
    kInputEventMouseUp = 1,
    kInputEventMouseMove = 2,
    kInputEventMouseDrag = 3,
    kInputEventKeyDown = 4,
    kInputEventKeyUp = 5,
    kInputEventNew = 11, // what a new event starts as; never queued
};

enum InputEventModifiers : int32_t
{
    kModifierShift = 1,
    kModifierControl = 2,
    kModifierAlt = 4,
    kModifierCommand = 8,
};

class InputEvent
{
public:
    explicit InputEvent(int32_t display = 0);
    InputEvent(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(const InputEvent& other);
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    // The owned text; null when there is none.
    const char* GetText() const { return m_Text; }
    void SetText(const char* text);

    int32_t type;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    int32_t displayIndex;
    uint16_t keycode;   // key events: the key's code
    uint16_t character; // key events: the UTF-16 character typed, 0 for none

private:
    void CopyFields(const InputEvent& other);
    char* m_Text;
};
