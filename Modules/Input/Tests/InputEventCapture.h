// Test support: a script-side NativeInputSystem that records what the input module hands over at
// each update (device announcements and the events of the last update).
#pragma once

#include <cstddef>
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

// An event's header fields, copied out of the packed record so that tests can compare them.
struct InputEventFields
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    uint32_t eventId;
    double time;
};

inline InputEventFields HeaderOf(const uint8_t* event)
{
    InputEventFields fields;
    memcpy(&fields.type, event + offsetof(InputEventHeader, type), sizeof(fields.type));
    memcpy(&fields.sizeInBytes, event + offsetof(InputEventHeader, sizeInBytes), sizeof(fields.sizeInBytes));
    memcpy(&fields.deviceId, event + offsetof(InputEventHeader, deviceId), sizeof(fields.deviceId));
    memcpy(&fields.eventId, event + offsetof(InputEventHeader, eventId), sizeof(fields.eventId));
    memcpy(&fields.time, event + offsetof(InputEventHeader, time), sizeof(fields.time));
    return fields;
}

inline InputEventFields HeaderOf(const std::vector<uint8_t>& event)
{
    return HeaderOf(event.data());
}

template <class T>
T ReadAt(const std::vector<uint8_t>& event, size_t offset)
{
    T value;
    memcpy(&value, event.data() + offset, sizeof(value));
    return value;
}
