#include "Runtime/Input/TouchMouseEmulation.h"

#include <cfloat>

#include "PlatformDependent/iPhonePlayer/iPhoneInput.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"

namespace
{
struct EmulationState
{
    size_t previousPressedCount = 0;
    Vector2f lastPosition;
    bool buttonDown[2] = {false, false};
};

EmulationState s_State;

// Far outside any screen: where the pointer goes when the touches are cancelled or lifted.
constexpr float kOffScreen = FLT_MAX;

void Queue(const InputEvent& event)
{
    if (GUIEventManager* queue = GUIEventManager::Get())
        queue->QueueEvent(event);
}

int32_t HeldModifiers(const InputManager& input)
{
    struct ModifierKeys
    {
        KeyCode right, left;
        int32_t bit;
    };
    static constexpr ModifierKeys kKeys[] = {
        {kKeyRightShift, kKeyLeftShift, kModifierShift},
        {kKeyRightControl, kKeyLeftControl, kModifierControl},
        {kKeyRightAlt, kKeyLeftAlt, kModifierAlt},
        {kKeyRightCommand, kKeyLeftCommand, kModifierCommand},
    };
    int32_t bits = 0;
    for (const ModifierKeys& k : kKeys)
        if (input.GetKey(k.right) || input.GetKey(k.left))
            bits |= k.bit;
    return bits;
}
} // namespace

void ResetTouchMouseEmulation()
{
    s_State = EmulationState();
}

void FillMouseEvent(int32_t display, InputEvent& event)
{
    event = InputEvent(display);
    if (const InputManager* input = GetInputManager())
    {
        const Vector2f& pointer = input->GetPointerPosition();
        event.mousePosition = Vector2f(pointer.x, static_cast<float>(GetScreenManager().GetHeight()) - pointer.y);
        event.delta = Vector2f(input->GetMouseMotion()[0], input->GetMouseMotion()[1]);
    }
    event.pressure = 1.0f;
    event.clickCount = 1;
    const size_t pressed = GetActiveTouchCount();
    TouchRecord touch;
    for (size_t i = 0; i < pressed && GetTouchRecord(i, touch); ++i)
        if (touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
}

void QueueMouseButtonEvent(int32_t display, int32_t button, bool down)
{
    InputEvent event;
    FillMouseEvent(display, event);
    event.button = button;
    event.type = down ? kInputEventMouseDown : kInputEventMouseUp;
    Queue(event);
    if (!down)
    {
        InputEvent away(display);
        away.type = kInputEventMouseUp;
        away.mousePosition = Vector2f(kOffScreen, kOffScreen);
        Queue(away);
    }
}

void SendMouseEvents(int32_t display, const bool down[2])
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const float* motion = input->GetMouseMotion();
    const float moved = motion[0] * motion[0] + motion[1] * motion[1] + motion[2] * motion[2] + motion[3] * motion[3];
    if (moved > 0.000001f)
    {
        InputEvent event;
        FillMouseEvent(display, event);
        event.type = kInputEventMouseMove;
        event.button = 0;
        if (down[0] && s_State.buttonDown[0])
            event.type = kInputEventMouseDrag;
        if (down[1] && s_State.buttonDown[1])
        {
            event.type = kInputEventMouseDrag;
            event.button = 1;
        }
        event.modifiers = HeldModifiers(*input);
        Queue(event);
    }
    for (int32_t button = 0; button < 2; ++button)
    {
        if (down[button] != s_State.buttonDown[button])
        {
            QueueMouseButtonEvent(display, button, down[button]);
            s_State.buttonDown[button] = down[button];
        }
    }
}

void SimulateMouseWithTouches(int32_t display)
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;

    const size_t pressed = GetActiveTouchCount();
    bool down[3];
    for (size_t i = 0; i < 3; ++i)
    {
        down[i] = i < pressed;
        if (down[i])
            input->SetKeyState(kKeyMouse0 + static_cast<int32_t>(i), true);
        else if (i < s_State.previousPressedCount)
            input->SetKeyState(kKeyMouse0 + static_cast<int32_t>(i), false);
    }
    s_State.previousPressedCount = pressed;

    // Average of the touches on the screen; indirect touches take no part, and the count is of
    // the touches summed, so they do not pull the average towards the origin.
    Vector2f sum;
    size_t summed = 0;
    bool cancelled = false;
    const size_t count = GetTouchCount();
    TouchRecord touch;
    for (size_t i = 0; i < count && GetTouchRecord(i, touch); ++i)
    {
        if (touch.phase == kTouchCanceled)
        {
            cancelled = true;
            break;
        }
        if (touch.type == kTouchIndirect)
            continue;
        sum.x += touch.x;
        sum.y += touch.y;
        ++summed;
    }
    if (cancelled || summed > 0)
    {
        const Vector2f position =
            cancelled ? Vector2f(kOffScreen, kOffScreen)
                      : Vector2f(sum.x * (1.0f / static_cast<float>(summed)), sum.y * (1.0f / static_cast<float>(summed)));
        input->SetPointerPosition(position);
        input->SetMouseMotion(position.x - s_State.lastPosition.x, position.y - s_State.lastPosition.y, 0.0f, 0.0f);
        s_State.lastPosition = position;
    }

    SendMouseEvents(display, down);
}
