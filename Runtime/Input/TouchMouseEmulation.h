// The touch screen as a pointer: pressed touches hold "mouse 0" to "mouse 2", their average
// position moves the input manager's pointer, and the resulting pointer events are queued for
// the GUI. The platform layer calls SimulateMouseWithTouches after every touch update.
#pragma once

#include <cstdint>

class InputEvent;

void SimulateMouseWithTouches(int32_t display);
// Queues a move or drag event when the pointer moved, then a button event for each of buttons 0
// and 1 whose state changed since the previous update.
void SendMouseEvents(int32_t display, const bool down[2]);
// Queues a button down or up event; an up is followed by an event of type up far off-screen, so
// that nothing stays hovered.
void QueueMouseButtonEvent(int32_t display, int32_t button, bool down);
// A new event for the display with the pointer fields filled from the input manager.
void FillMouseEvent(int32_t display, InputEvent& event);

// Forgets the touches, pointer position and buttons seen so far (a restarted player, tests).
void ResetTouchMouseEmulation();
