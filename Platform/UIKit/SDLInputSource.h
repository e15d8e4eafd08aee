// The live event source on Linux: SDL2 finger events become touches, the left mouse button is one
// more finger, and key presses (and their repeats) become key commands, all delivered to the
// engine's touch table and hardware keyboard the way the touch toolkit delivers them. While an
// on-screen text input is open, typed text and editing keys go to it instead.
#pragma once

#include <cstdint>

#include "Platform/UIKit/UIKitKeyCommand.h"
#include "Platform/UIKit/UIKitTouch.h"
#include "Runtime/Utilities/dynamic_array.h"

union SDL_Event;
class TouchInput;
class HardwareKeyboard;

class SDLInputSource
{
public:
    SDLInputSource(TouchInput& touches, HardwareKeyboard& keyboard) : m_Touches(touches), m_Keyboard(keyboard) {}

    // Handles one event; false for events that are not input it uses.
    bool HandleEvent(const SDL_Event& event);
    // Handles every queued event of the SDL event queue.
    void PumpEvents();
    // The key command of a key press; false for keys that have none.
    static bool KeyCommandForKey(int32_t sym, uint16_t mod, UIKitKeyCommand& out);

private:
    void Deliver(UIKitTouch& touch);

    TouchInput& m_Touches;
    HardwareKeyboard& m_Keyboard;
    struct Live
    {
        uint64_t identity;
        Vector2f location;
    };
    dynamic_array<Live> m_Live;
    bool m_MouseDown = false;
};
