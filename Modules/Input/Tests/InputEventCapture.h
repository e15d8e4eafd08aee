// Test support: a script-side NativeInputSystem that records what the input module hands over at
// each update (device announcements and the events of the last update).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Input/InputEvents.h"

struct CapturedInput
{
    std::vector<int32_t> beforeUpdates;
    std::vector<std::pair<int32_t, std::string>> discovered;
    std::vector<std::vector<uint8_t>> events; // of the last update
    bool lastPointerWasNull = false;
    int32_t leaveEvents = 0; // non-zero: the script side leaves the events in the buffer
};

// Starts the script runtime, registers the script class once and clears the record.
CapturedInput& StartInputCapture();
CapturedInput& GetCapturedInput();

inline InputEventHeader HeaderOf(const std::vector<uint8_t>& event)
{
    InputEventHeader header;
    memcpy(&header, event.data(), sizeof(header));
    return header;
}

template <class T>
T ReadAt(const std::vector<uint8_t>& event, size_t offset)
{
    T value;
    memcpy(&value, event.data() + offset, sizeof(value));
    return value;
}
