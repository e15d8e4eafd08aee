#include "Modules/Input/InputModule.h"

#include <atomic>
#include <cstring>

#include "Modules/JSONSerialize/JsonWriteTransfer.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/AtomicByteRing.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr uint32_t kEventBufferGrowth = 1024;
constexpr uint32_t kDeltaChunk = kInputEventMaxSize - sizeof(DeltaStateEventHeader); // 996

uint32_t AlignUp4(uint32_t value)
{
    return (value + 3) & ~3u;
}

struct PendingDiscovery
{
    int32_t deviceId;
    core::string descriptor;
    InputDeviceCallbacks* callbacks;
};

struct DeviceCallbackEntry
{
    int32_t deviceId;
    InputDeviceCallbacks* callbacks;
    bool needsPolling;
};

struct InputModuleState
{
    InputModuleState()
    {
        eventBuffer.resize_uninitialized(InputModule::kEventRingSize);
    }

    uint32_t updateMask = kInputUpdateDynamic | kInputUpdateFixed;
    AtomicByteRing eventRing{InputModule::kEventRingSize};
    std::atomic<int64_t> queuedEventCount{0};
    std::atomic<int64_t> shutDown{0};
    std::atomic<int64_t> nextEventId{1};
    dynamic_array<uint8_t> eventBuffer{kMemInput};
    uint32_t eventBufferUsed = 0;
    uint32_t eventCount = 0;
    ReadWriteLock deviceLock;
    int32_t registrationCount = 0;
    bool hasDeviceDiscoveredCallback = false;
    dynamic_array<PendingDiscovery> pendingDiscoveries{kMemDynamicArray};
    dynamic_array<DeviceCallbackEntry> deviceCallbacks{kMemDynamicArray};
    Thread pollingThread;
};

RuntimeStatic<InputModuleState> s_State(kMemInput, alignof(InputModuleState), "Input", "InputModuleState");
std::atomic<int> s_PollingThreadStarted{0};

InputModuleState& State()
{
    s_State.Initialize();
    return *s_State.Get();
}

struct ScriptMethods
{
    bool lookedUp = false;
    ScriptingMethodPtr notifyBeforeUpdate = nullptr;
    ScriptingMethodPtr notifyDeviceDiscovered = nullptr;
    ScriptingMethodPtr notifyUpdate = nullptr;
};
ScriptMethods s_ScriptMethods;

const ScriptMethods& GetScriptMethods()
{
    if (!s_ScriptMethods.lookedUp)
    {
        const char* const assembly = "DavorEngine.InputModule.dll";
        const char* const space = "DavorEngineInternal.Input";
        if (FindScriptingClass(assembly, space, "NativeInputSystem") != nullptr)
        {
            s_ScriptMethods.notifyBeforeUpdate = FindScriptingMethod(assembly, space, "NativeInputSystem", "NotifyBeforeUpdate");
            s_ScriptMethods.notifyDeviceDiscovered =
                FindScriptingMethod(assembly, space, "NativeInputSystem", "NotifyDeviceDiscovered");
            s_ScriptMethods.notifyUpdate = FindScriptingMethod(assembly, space, "NativeInputSystem", "NotifyUpdate");
        }
        s_ScriptMethods.lookedUp = true;
    }
    return s_ScriptMethods;
}

void AppendToEventBuffer(InputModuleState& state, const void* event, uint32_t size)
{
    uint32_t position = AlignUp4(state.eventBufferUsed);
    if (state.eventBuffer.size() < size_t(position) + size)
    {
        uint32_t growth = AlignUp4(size) > kEventBufferGrowth ? AlignUp4(size) : kEventBufferGrowth;
        size_t newSize = state.eventBuffer.size() + growth;
        if (newSize < size_t(position) + size)
            newSize = size_t(position) + size;
        // Grows exactly; memory lent by the script side is copied into an owned block first.
        state.eventBuffer.reserve(newSize);
        state.eventBuffer.resize_uninitialized(newSize);
    }
    memcpy(state.eventBuffer.data() + position, event, size);
    state.eventBufferUsed = position + size;
    state.eventCount += 1;
}

void* PollingLoop(void* userData)
{
    Thread* thread = static_cast<Thread*>(userData);
    InputModuleState& state = State();
    const double period = 1.0 / InputModule::kPollingFrequency;
    while (!thread->IsQuitSignaled())
    {
        double start = GetTimeSinceStartup();
        {
            ReadWriteLock::AutoReadLock lock(state.deviceLock);
            for (size_t i = 0; i < state.deviceCallbacks.size(); ++i)
                if (state.deviceCallbacks[i].needsPolling)
                    state.deviceCallbacks[i].callbacks->Poll();
        }
        double remaining = period - (GetTimeSinceStartup() - start);
        if (remaining > 0.0)
            Thread::Sleep(remaining);
    }
    s_PollingThreadStarted.store(0);
    return nullptr;
}

void StartPollingThread(InputModuleState& state)
{
    int expected = 0;
    if (!s_PollingThreadStarted.compare_exchange_strong(expected, 1))
        return;
    state.pollingThread.Run(&PollingLoop, &state.pollingThread);
}

void SetHasDeviceDiscoveredCallback(bool value)
{
    State().hasDeviceDiscoveredCallback = value;
}

// The three update steps: nothing without input focus unless asked for, then the update when its
// type is enabled.
void RunUpdateOfType(int32_t type)
{
    uint32_t mask = State().updateMask;
    if ((mask & uint32_t(kInputUpdateEvenWithoutFocus)) == 0 && !GetPlayerFocus())
        return;
    if ((mask & uint32_t(type)) != 0)
        InputModule::Update(type);
}
void NewInputFixedUpdate()
{
    RunUpdateOfType(kInputUpdateFixed);
}
void NewInputUpdate()
{
    RunUpdateOfType(kInputUpdateDynamic);
}
void NewInputBeforeRenderUpdate()
{
    RunUpdateOfType(kInputUpdateBeforeRender);
}

class InputModuleInterfaceImpl final : public IInput
{
public:
    void Initialize() override { InputModule::Initialize(); }
    void Shutdown() override { InputModule::Shutdown(); }
    void QueueDeviceConfigChangedEvent(int32_t deviceId, double time) override
    {
        InputModule::QueueDeviceEvent(kInputEventDeviceConfigChanged, deviceId, time);
    }
    double GetCurrentTime() override { return InputModule::GetCurrentTime(); }
    void SetShutDown(int64_t value) override { InputModule::SetShutDown(value); }
    bool QueueEvent(void* event) override { return InputModule::QueueEvent(event); }
    bool QueueValueEvent(uint32_t type, int32_t deviceId, int32_t value, double time) override
    {
        return InputModule::QueueValueEvent(type, deviceId, value, time);
    }
    void RemoveDevice(int32_t deviceId, double time) override { InputModule::RemoveDevice(deviceId, time); }
    int32_t RegisterDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks) override
    {
        return InputModule::RegisterDevice(description, callbacks, false);
    }
    int32_t RegisterDeviceWithCapabilities(const InputDeviceDescription& description,
        InputDeviceCallbacks* callbacks) override
    {
        return InputModule::RegisterDevice(description, callbacks, true);
    }
};

void InputModuleStarted(void*)
{
    if (GetIInput() != nullptr)
        return;
    SetIInput(DAVOR_NEW(InputModuleInterfaceImpl, kMemInput)());
    gPlayerLoopCallbacks.FixedUpdate.NewInputFixedUpdate = &NewInputFixedUpdate;
    gPlayerLoopCallbacks.PreUpdate.NewInputUpdate = &NewInputUpdate;
    gPlayerLoopHooks.input = &NewInputBeforeRenderUpdate;
}

void InputModuleShutdown(void*)
{
    IInput* input = GetIInput();
    if (input == nullptr)
        return;
    gPlayerLoopCallbacks.FixedUpdate.NewInputFixedUpdate = nullptr;
    gPlayerLoopCallbacks.PreUpdate.NewInputUpdate = nullptr;
    gPlayerLoopHooks.input = nullptr;
    SetIInput(nullptr);
    DAVOR_DELETE(input, kMemInput);
}

ModuleDescription s_InputModule;
} // namespace

core::string InputDeviceDescriptionToJson(const InputDeviceDescription& description, bool withCapabilities)
{
    InputDeviceDescription copy = description;
    JsonWriteTransfer writer;
    writer.Transfer(copy.interfaceName, "interface");
    writer.Transfer(copy.type, "type");
    writer.Transfer(copy.product, "product");
    writer.Transfer(copy.manufacturer, "manufacturer");
    writer.Transfer(copy.serial, "serial");
    writer.Transfer(copy.version, "version");
    if (withCapabilities)
        writer.Transfer(copy.capabilities, "capabilities");
    core::string text;
    writer.OutputToString(text);
    return text;
}

namespace InputModule
{
void Initialize()
{
    ConsolePrintf("New input system (experimental) initialized\n");
    State().shutDown.store(0);
}

void Shutdown()
{
    InputModuleState& state = State();
    state.shutDown.store(1);
    if (s_PollingThreadStarted.load() != 0 || state.pollingThread.IsRunning())
        state.pollingThread.WaitForExit(true);
}

void SetShutDown(int64_t value)
{
    State().shutDown.store(value);
}

int64_t GetShutDown()
{
    return State().shutDown.load();
}

int32_t RegisterDevice(const InputDeviceDescription& description, InputDeviceCallbacks* callbacks, bool withCapabilities)
{
    core::string json = InputDeviceDescriptionToJson(description, withCapabilities);
    InputModuleState& state = State();
    ReadWriteLock::AutoWriteLock lock(state.deviceLock);
    int32_t attempt = state.registrationCount++;
    if (attempt >= kMaxDeviceRegistrations)
    {
        ConsolePrintf("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n",
            json.c_str());
        return 0;
    }
    int32_t id = attempt + 1;
    state.pendingDiscoveries.push_back(PendingDiscovery{id, json, callbacks});
    if (callbacks != nullptr)
    {
        bool needsPolling = callbacks->NeedsPolling();
        state.deviceCallbacks.push_back(DeviceCallbackEntry{id, callbacks, needsPolling});
        if (needsPolling)
            StartPollingThread(state);
    }
    return id;
}

void RemoveDevice(int32_t deviceId, double time)
{
    QueueDeviceEvent(kInputEventDeviceRemoved, deviceId, time);
    InputModuleState& state = State();
    ReadWriteLock::AutoWriteLock lock(state.deviceLock);
    for (size_t i = 0; i < state.deviceCallbacks.size(); ++i)
    {
        if (state.deviceCallbacks[i].deviceId == deviceId)
        {
            state.deviceCallbacks.erase(state.deviceCallbacks.begin() + i);
            break;
        }
    }
}

bool QueueEvent(void* event)
{
    InputEventHeader header;
    memcpy(&header, event, sizeof(header));
    if (header.sizeInBytes > kInputEventMaxSize && header.type == kInputEventState)
    {
        // Too large for one event: the state goes out as delta-state pieces.
        const uint8_t* state = static_cast<const uint8_t*>(event) + sizeof(StateEventHeader);
        uint32_t stateFormat;
        memcpy(&stateFormat, static_cast<const uint8_t*>(event) + sizeof(InputEventHeader), sizeof(stateFormat));
        uint32_t remaining = header.sizeInBytes - sizeof(StateEventHeader);
        uint32_t offset = 0;
        uint8_t piece[kInputEventMaxSize];
        while (remaining > 0)
        {
            uint32_t chunk = remaining < kDeltaChunk ? remaining : kDeltaChunk;
            DeltaStateEventHeader delta;
            delta.header = header;
            delta.header.type = kInputEventDeltaState;
            delta.header.sizeInBytes = static_cast<uint16_t>(chunk + sizeof(DeltaStateEventHeader));
            delta.header.eventId = 0;
            delta.stateFormat = stateFormat;
            delta.stateOffset = offset;
            memcpy(piece, &delta, sizeof(delta));
            memcpy(piece + sizeof(delta), state + offset, chunk);
            QueueEvent(piece);
            offset += chunk;
            remaining -= chunk;
        }
        return true;
    }
    if (header.sizeInBytes < kInputEventMinSize || header.sizeInBytes > kInputEventMaxSize)
        return false;

    InputModuleState& state = State();
    uint32_t eventId = static_cast<uint32_t>(state.nextEventId.fetch_add(1));
    memcpy(static_cast<uint8_t*>(event) + offsetof(InputEventHeader, eventId), &eventId, sizeof(eventId));
    if (CurrentThreadIsMainThread())
    {
        AppendToEventBuffer(state, event, header.sizeInBytes);
        return true;
    }
    if (!state.eventRing.Push(event, header.sizeInBytes))
        return false;
    state.queuedEventCount.fetch_add(1);
    return true;
}

void QueueDeviceEvent(uint32_t type, int32_t deviceId, double time)
{
    if (deviceId <= 0 || deviceId > State().registrationCount)
        return;
    InputEventHeader event;
    event.type = type;
    event.sizeInBytes = sizeof(InputEventHeader);
    event.deviceId = static_cast<uint16_t>(deviceId);
    event.eventId = 0;
    event.time = time < 0.0 ? GetCurrentTime() : time;
    QueueEvent(&event);
}

bool QueueValueEvent(uint32_t type, int32_t deviceId, int32_t value, double time)
{
    ValueEvent event;
    event.header.type = type;
    event.header.sizeInBytes = sizeof(ValueEvent);
    event.header.deviceId = static_cast<uint16_t>(deviceId);
    event.header.eventId = 0;
    event.header.time = time;
    event.value = value;
    return QueueEvent(&event);
}

double GetCurrentTime()
{
    return GetTimeSinceStartup();
}

void Update(int32_t updateType)
{
    InputModuleState& state = State();
    const ScriptMethods& methods = GetScriptMethods();
    if (methods.notifyDeviceDiscovered != nullptr)
    {
        ReadWriteLock::AutoReadLock lock(state.deviceLock);
        if (!state.pendingDiscoveries.empty() && state.hasDeviceDiscoveredCallback)
        {
            for (const PendingDiscovery& device : state.pendingDiscoveries)
            {
                ScriptingInvocation invocation(methods.notifyDeviceDiscovered);
                invocation.AddInt(device.deviceId);
                invocation.AddString(device.descriptor.c_str());
                ScriptingExceptionPtr exception = nullptr;
                invocation.Invoke(&exception);
            }
            state.pendingDiscoveries.clear();
        }
    }
    if (methods.notifyUpdate == nullptr)
        return;

    if (methods.notifyBeforeUpdate != nullptr)
    {
        ScriptingInvocation invocation(methods.notifyBeforeUpdate);
        invocation.AddInt(updateType);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    int64_t queued = state.queuedEventCount.load();
    uint8_t scratch[kInputEventMaxSize];
    for (int64_t i = 0; i < queued; ++i)
    {
        uint32_t size = 0;
        if (!state.eventRing.Pop(scratch, sizeof(scratch), size))
            break;
        state.queuedEventCount.fetch_sub(1);
        AppendToEventBuffer(state, scratch, size);
    }

    NativeInputEventBuffer buffer;
    buffer.eventBuffer = state.eventCount > 0 ? state.eventBuffer.data() : nullptr;
    buffer.eventCount = static_cast<int32_t>(state.eventCount);
    buffer.sizeInBytes = static_cast<int32_t>(state.eventBufferUsed);
    buffer.capacityInBytes = static_cast<int32_t>(state.eventBuffer.size());
    void* const given = buffer.eventBuffer;

    ScriptingInvocation invocation(methods.notifyUpdate);
    invocation.AddInt(updateType);
    invocation.AddIntPtr(reinterpret_cast<intptr_t>(&buffer));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);

    if (buffer.eventBuffer != given && buffer.eventBuffer != nullptr)
    {
        // The script side handed over memory of its own: use it, without owning it.
        uint8_t* memory = static_cast<uint8_t*>(buffer.eventBuffer);
        state.eventBuffer.assign_external(memory, memory + buffer.capacityInBytes);
    }
    state.eventCount = static_cast<uint32_t>(buffer.eventCount);
    state.eventBufferUsed = static_cast<uint32_t>(buffer.sizeInBytes);
}

uint32_t GetUpdateMask()
{
    return State().updateMask;
}

void SetUpdateMask(uint32_t mask)
{
    State().updateMask = mask;
}

int32_t GetPendingEventCount()
{
    return static_cast<int32_t>(State().eventCount);
}

void ResetScriptMethods()
{
    s_ScriptMethods = ScriptMethods();
}
} // namespace InputModule

void RegisterModule_Input()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.AddModule(&s_InputModule);
    registry.GetAfterStartCallbacks().Register(&InputModuleStarted);
    registry.GetShutdownCallbacks().Register(&InputModuleShutdown);
    RegisterInternalCall("DavorEngineInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback",
        reinterpret_cast<const void*>(&SetHasDeviceDiscoveredCallback));
}
