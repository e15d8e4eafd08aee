// The wire format of the event-based input system: events are packed little-endian records that
// begin with a 20-byte header (type, size, device, event id, time) followed by a payload chosen by
// the type. Devices describe themselves with a small JSON description when they register.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// A four-character code: the first character in the most significant byte ("STAT" = 0x53544154).
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
        uint32_t(uint8_t(code[3]));
}

constexpr uint32_t kInputEventState = FourCC("STAT");
constexpr uint32_t kInputEventDeltaState = FourCC("DLTA");
constexpr uint32_t kInputEventText = FourCC("TEXT");
constexpr uint32_t kInputEventDeviceRemoved = FourCC("DREM");
constexpr uint32_t kInputEventDeviceConfigChanged = FourCC("DCFG");

// Device commands.
constexpr uint32_t kInputCommandEnable = FourCC("ENBL");
constexpr uint32_t kInputCommandDisable = FourCC("DSBL");
constexpr uint32_t kInputCommandQueryEnabled = FourCC("QENB");
constexpr uint32_t kInputCommandSetSamplingFrequency = FourCC("SMPL");
constexpr uint32_t kInputCommandQueryRunInBackground = FourCC("QRIB");
constexpr uint32_t kInputCommandSync = FourCC("SYNC");

#pragma pack(push, 1)
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    uint32_t eventId;
    double time;
};

struct StateEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
};

struct DeltaStateEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
    uint32_t stateOffset;
};

struct ValueEvent
{
    InputEventHeader header;
    int32_t value;
};
#pragma pack(pop)
static_assert(sizeof(InputEventHeader) == 20, "input event header is 20 bytes");
static_assert(sizeof(StateEventHeader) == 24, "state events carry their state from byte 24");
static_assert(sizeof(DeltaStateEventHeader) == 28, "delta state events carry their bytes from byte 28");

constexpr uint32_t kInputEventMinSize = 8;
constexpr uint32_t kInputEventMaxSize = 1024;

// What a device says of itself; serialised to compact JSON once, at registration.
struct InputDeviceDescription
{
    core::string interfaceName;
    core::string type;
    core::string product;
    core::string manufacturer;
    core::string serial;
    core::string version;
    core::string capabilities; // JSON text, written as a string value; only with capabilities
};

// The JSON text: "interface", "type", "product", "manufacturer", "serial", "version" and, when
// asked, "capabilities", every key written even when empty.
core::string InputDeviceDescriptionToJson(const InputDeviceDescription& description, bool withCapabilities);

// A device that accepts commands (and may ask to be polled).
class InputDeviceCallbacks
{
public:
    virtual ~InputDeviceCallbacks() = default;
    // 1 on success; -1 for a code the device does not answer or a buffer of the wrong size.
    virtual int64_t IOCTL(uint32_t code, void* buffer, int32_t bufferSize) = 0;
    virtual void Poll() {}
    virtual bool NeedsPolling() { return false; }
};
