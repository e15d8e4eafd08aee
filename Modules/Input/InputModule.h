// The engine's side of the script-level input system: devices register with a description (and
// optionally command callbacks) and get a 16-bit id; producers on any thread queue events; every
// input update hands the accumulated events, in one buffer, to the script class
// DavorEngineInternal.Input.NativeInputSystem, and announces newly registered devices.
#pragma once

#include <cstdint>

#include "Modules/Input/InputEvents.h"

// What the script side receives by address at every update (20 bytes, 4-byte packed).
#pragma pack(push, 4)
struct NativeInputEventBuffer
{
    void* eventBuffer;
    int32_t eventCount;
    int32_t sizeInBytes;
    int32_t capacityInBytes;
};
#pragma pack(pop)
static_assert(sizeof(NativeInputEventBuffer) == 20, "the script side reads 20 bytes");

enum NativeInputUpdateType : int32_t
{
    kInputUpdateDynamic = 1,
    kInputUpdateFixed = 2,
    kInputUpdateBeforeRender = 4,
    kInputUpdateEvenWithoutFocus = int32_t(0x80000000u),
};

namespace InputModule
{
constexpr int32_t kMaxDeviceRegistrations = 65535;
constexpr uint32_t kEventRingSize = 8192;
constexpr double kPollingFrequency = 60.0;

// Prints "New input system (experimental) initialized" and marks the module running.
void Initialize();
// Marks the module shut down and stops the polling thread.
void Shutdown();
void SetShutDown(int64_t value);
int64_t GetShutDown();

// 1, 2, 3... in registration order; 0 once 65535 registrations were made.
int32_t RegisterDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks,
    bool withCapabilities = false);
// Queues the device-removed event and forgets the device's callbacks.
void RemoveDevice(int32_t deviceId, double time);

// Any thread. Stamps the event's id; false for sizes outside 8..1024 (a larger state event is
// split into delta-state events), or when the ring is full off the main thread.
bool QueueEvent(void* event);
// A 20-byte event for a device that was handed out; a negative time means now.
void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time);
// A 24-byte event carrying the value (text events, one per character).
bool QueueValueEvent(uint32_t type, int32_t deviceId, int32_t value, double time);

// Seconds since start-up: the clock of every event time.
double GetCurrentTime();
// Main thread: announces devices and hands the events to the script side.
void Update(int32_t updateType);
uint32_t GetUpdateMask();
void SetUpdateMask(uint32_t mask);

// For tests: the events waiting for the next update (main-thread buffer only).
int32_t GetPendingEventCount();
// For tests: forgets the script methods looked up so far, so the next update looks again.
void ResetScriptMethods();
} // namespace InputModule

// The module interface other engine modules reach the input system through.
class IInput
{
public:
    virtual ~IInput() = default;
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void QueueDeviceConfigChangedEvent(int32_t deviceId, double time) = 0;
    virtual double GetCurrentTime() = 0;
    virtual void SetShutDown(int64_t value) = 0;
    virtual bool QueueEvent(void* event) = 0;
    virtual bool QueueValueEvent(uint32_t type, int32_t deviceId, int32_t value, double time) = 0;
    virtual void RemoveDevice(int32_t deviceId, double time) = 0;
    virtual int32_t RegisterDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks) = 0;
    virtual int32_t RegisterDeviceWithCapabilities(const InputDeviceDescription& description,
        InputDeviceCallbacks* callbacks) = 0;
};

// The engine reaches it through GetIInput() (Runtime/BaseClasses/ModuleInterfaces.h): null until the
// input module has started and after it shut down.

void RegisterModule_Input();
