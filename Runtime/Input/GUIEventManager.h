// The first-in first-out queue of input events between the platform layer and touch emulation
// (which queue) and the immediate-mode GUI and scripts (which consume). Emptied at the end of
// every frame. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/dynamic_array.h"

class GUIEventManager
{
public:
    explicit GUIEventManager(MemLabelId label);

    // The process-wide queue; null before the runtime statics exist.
    static GUIEventManager* Get();

    // Appends a copy; events the GUI makes for itself (types 9, 10, 11, 15, 16, 20, 21) are dropped.
    void QueueEvent(const InputEvent& event);
    // Moves the front event into out; false (out untouched) when the queue is empty.
    bool PopEvent(InputEvent& out);
    void Clear();
    int32_t GetEventCount() const { return static_cast<int32_t>(m_Events.size()); }
    // The event at index (front is 0); null when out of range.
    const InputEvent* GetEvent(int32_t index) const;
    // Removes one event, keeping the order of the others; out-of-range indices are ignored.
    void RemoveEvent(int32_t index);
    // The queued event nearest the back for that display, or null.
    const InputEvent* FindLastEventForDisplay(int32_t display) const;

private:
    dynamic_array<InputEvent> m_Events;
};
