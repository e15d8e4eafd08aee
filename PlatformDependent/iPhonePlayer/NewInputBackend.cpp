#include "PlatformDependent/iPhonePlayer/NewInputBackend.h"

#include <cmath>
#include <cstring>

#include "Modules/Input/InputModule.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/GameController/GCController.h"
#include "Platform/UIKit/UIKitKeyCommand.h"
#include "Platform/UIKit/UIKitTouch.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr uint16_t kTouchEventSize = 60;
constexpr uint16_t kPenEventSize = 60;
constexpr uint16_t kKeyboardEventSize = 40;
constexpr uint16_t kVector3EventSize = 36;
constexpr uint16_t kAttitudeEventSize = 40;
constexpr uint16_t kControllerEventSize = 108;
constexpr uint32_t kState = sizeof(StateEventHeader);

template <class T>
void Put(uint8_t* event, uint32_t offset, T value)
{
    memcpy(event + offset, &value, sizeof(value));
}

template <class T>
T Get(const uint8_t* event, uint32_t offset)
{
    T value;
    memcpy(&value, event + offset, sizeof(value));
    return value;
}

// A zeroed state event of that size, device and format.
void PrepareStateEvent(uint8_t* event, uint16_t size, int32_t deviceId, uint32_t format)
{
    memset(event, 0, size);
    StateEventHeader header{{kInputEventState, size, static_cast<uint16_t>(deviceId), 0, 0.0}, format};
    memcpy(event, &header, sizeof(header));
}

void SetEventTime(uint8_t* event, double time)
{
    Put(event, offsetof(InputEventHeader, time), time);
}

void PutVector3(uint8_t* event, const CMVector3& v)
{
    Put(event, kState + 0, static_cast<float>(v.x));
    Put(event, kState + 4, static_cast<float>(v.y));
    Put(event, kState + 8, static_cast<float>(v.z));
}

InputDeviceDescription IOSDevice(const char* type)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    return description;
}
} // namespace

namespace iphone::NewInput
{
// The motion devices: each registers itself with its command entry and queues its events from the
// update handlers, which run between the input system's enable and disable commands.
class MotionDeviceBase : public InputDeviceCallbacks
{
public:
    explicit MotionDeviceBase(CMMotionManager* manager) : m_Manager(manager) {}

    int64_t IOCTL(uint32_t code, void* buffer, int32_t bufferSize) override
    {
        if (code == kInputCommandEnable)
        {
            Start();
            return 1;
        }
        if (code == kInputCommandDisable)
        {
            Stop();
            return 1;
        }
        if (code == kInputCommandQueryEnabled)
        {
            if (bufferSize != 1)
                return -1;
            *static_cast<uint8_t*>(buffer) = IsActive() ? 1 : 0;
            return 1;
        }
        if (code == kInputCommandSetSamplingFrequency)
        {
            if (bufferSize != 4)
                return -1;
            float frequency;
            memcpy(&frequency, buffer, sizeof(frequency));
            SetInterval(1.0 / frequency);
            return 1;
        }
        return -1;
    }

protected:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetInterval(double seconds) = 0;

    CMMotionManager* m_Manager;
};

class AccelerometerDevice final : public MotionDeviceBase
{
public:
    explicit AccelerometerDevice(CMMotionManager* manager) : MotionDeviceBase(manager)
    {
        m_Id = InputModule::RegisterDevice(IOSDevice("Accelerometer"), this);
        PrepareStateEvent(m_Event, kVector3EventSize, m_Id, FourCC("ACCL"));
    }
    ~AccelerometerDevice() override
    {
        InputModule::RemoveDevice(m_Id, -1.0);
        Stop();
    }
    int32_t GetId() const { return m_Id; }

private:
    static void OnSample(void* user, const CMAccelerometerData& data)
    {
        AccelerometerDevice* self = static_cast<AccelerometerDevice*>(user);
        SetEventTime(self->m_Event, ToInputTime(data.timestamp));
        PutVector3(self->m_Event, data.acceleration);
        InputModule::QueueEvent(self->m_Event);
    }
    void Start() override { m_Manager->startAccelerometerUpdates(&OnSample, this); }
    void Stop() override { m_Manager->stopAccelerometerUpdates(); }
    bool IsActive() const override { return m_Manager->accelerometerActive; }
    void SetInterval(double seconds) override { m_Manager->accelerometerUpdateInterval = seconds; }

    int32_t m_Id;
    uint8_t m_Event[kVector3EventSize];
};

class GyroscopeDevice final : public MotionDeviceBase
{
public:
    explicit GyroscopeDevice(CMMotionManager* manager) : MotionDeviceBase(manager)
    {
        m_Id = InputModule::RegisterDevice(IOSDevice("Gyroscope"), this);
        PrepareStateEvent(m_Event, kVector3EventSize, m_Id, FourCC("GYRO"));
    }
    ~GyroscopeDevice() override
    {
        InputModule::RemoveDevice(m_Id, -1.0);
        Stop();
    }
    int32_t GetId() const { return m_Id; }

private:
    static void OnSample(void* user, const CMGyroData& data)
    {
        GyroscopeDevice* self = static_cast<GyroscopeDevice*>(user);
        SetEventTime(self->m_Event, ToInputTime(data.timestamp));
        PutVector3(self->m_Event, data.rotationRate);
        InputModule::QueueEvent(self->m_Event);
    }
    void Start() override { m_Manager->startGyroUpdates(&OnSample, this); }
    void Stop() override { m_Manager->stopGyroUpdates(); }
    bool IsActive() const override { return m_Manager->gyroActive; }
    void SetInterval(double seconds) override { m_Manager->gyroUpdateInterval = seconds; }

    int32_t m_Id;
    uint8_t m_Event[kVector3EventSize];
};

// Fused device motion: gravity, attitude and linear acceleration, one event each per sample.
class MotionDevice final : public MotionDeviceBase
{
public:
    explicit MotionDevice(CMMotionManager* manager) : MotionDeviceBase(manager)
    {
        m_GravityId = InputModule::RegisterDevice(IOSDevice("Gravity"), this);
        m_AttitudeId = InputModule::RegisterDevice(IOSDevice("Attitude"), this);
        m_LinearId = InputModule::RegisterDevice(IOSDevice("LinearAcceleration"), this);
        PrepareStateEvent(m_Gravity, kVector3EventSize, m_GravityId, FourCC("GRV "));
        PrepareStateEvent(m_Attitude, kAttitudeEventSize, m_AttitudeId, FourCC("ATTD"));
        PrepareStateEvent(m_Linear, kVector3EventSize, m_LinearId, FourCC("LACC"));
    }
    ~MotionDevice() override
    {
        InputModule::RemoveDevice(m_GravityId, -1.0);
        InputModule::RemoveDevice(m_AttitudeId, -1.0);
        InputModule::RemoveDevice(m_LinearId, -1.0);
        Stop();
    }

private:
    static void OnSample(void* user, const CMDeviceMotion& motion)
    {
        MotionDevice* self = static_cast<MotionDevice*>(user);
        const double time = ToInputTime(motion.timestamp);
        SetEventTime(self->m_Attitude, time);
        Put(self->m_Attitude, kState + 0, static_cast<float>(motion.attitude.x));
        Put(self->m_Attitude, kState + 4, static_cast<float>(motion.attitude.y));
        Put(self->m_Attitude, kState + 8, static_cast<float>(motion.attitude.z));
        Put(self->m_Attitude, kState + 12, static_cast<float>(motion.attitude.w));
        SetEventTime(self->m_Linear, time);
        PutVector3(self->m_Linear, motion.userAcceleration);
        SetEventTime(self->m_Gravity, time);
        PutVector3(self->m_Gravity, motion.gravity);
        InputModule::QueueEvent(self->m_Linear);
        InputModule::QueueEvent(self->m_Attitude);
        InputModule::QueueEvent(self->m_Gravity);
    }
    void Start() override { m_Manager->startDeviceMotionUpdates(&OnSample, this); }
    void Stop() override { m_Manager->stopDeviceMotionUpdates(); }
    bool IsActive() const override { return m_Manager->deviceMotionActive; }
    void SetInterval(double seconds) override { m_Manager->deviceMotionUpdateInterval = seconds; }

    int32_t m_GravityId, m_AttitudeId, m_LinearId;
    uint8_t m_Gravity[kVector3EventSize];
    uint8_t m_Attitude[kAttitudeEventSize];
    uint8_t m_Linear[kVector3EventSize];
};
} // namespace iphone::NewInput

namespace
{
enum ElementKind : int32_t
{
    kElementNone = -1,
    kElementButton = 0,
    kElementDpadButtons = 1,
    kElementDpadAxes = 2,
    kElementStick = 3,
};

struct ControllerEntry
{
    uint64_t identity;
    GCController* controller;
    int32_t deviceId;
    uint8_t event[kControllerEventSize];
    int32_t kind[kGCElementCount];
    int32_t index[kGCElementCount];
    bool seen;
};

struct TouchIdEntry
{
    uint64_t touch;
    int32_t id;
};
} // namespace

struct NewInputContext
{
    int32_t touchIdCounter = 0;
    int32_t touchscreenId = 0;
    dynamic_array<TouchIdEntry> touchIds{kMemInput};
    int32_t penId = 0;
    uint8_t penEvent[kPenEventSize] = {};
    int32_t keyTable[kNewInputKeyTableSize] = {};
    int32_t keyboardId = 0;
    uint8_t keyboardEvent[kKeyboardEventSize] = {};
    dynamic_array<ControllerEntry> controllers{kMemInput};
    int controllerObserver = 0;
    CMMotionManager* motionManager = nullptr;
    iphone::NewInput::AccelerometerDevice* accelerometer = nullptr;
    iphone::NewInput::GyroscopeDevice* gyroscope = nullptr;
    iphone::NewInput::MotionDevice* motion = nullptr;
};

namespace
{
NewInputContext* s_Context = nullptr;

struct KeyEntry
{
    const char* name;
    int32_t number;
};

void FillKeyTable(int32_t* table)
{
    static const KeyEntry kKeys[] = {
        {"backspace", 65}, {"tab", 3}, {"return", 2}, {"escape", 60}, {"space", 1}, {"'", 5}, {",", 8},
        {"-", 13}, {"/", 9}, {"0", 50}, {";", 6}, {"=", 14}, {"[", 12}, {"\\", 10}, {"]", 11}, {"`", 4},
        {"[.]", 82}, {"[/]", 78}, {"[*]", 79}, {"[-]", 81}, {"[+]", 80}, {"enter", 77}, {"equals", 83},
        {"up", 63}, {"down", 64}, {"right", 62}, {"left", 61}, {"caps lock", 72}, {"left shift", 51},
        {"left ctrl", 55}, {"left alt", 53}, {"left cmd", 57},
    };
    memset(table, 0, sizeof(int32_t) * kNewInputKeyTableSize);
    auto set = [table](const char* name, int32_t number) {
        int32_t code = EngineInputNameToCode(name);
        if (code > 0 && code < kNewInputKeyTableSize)
            table[code] = number;
    };
    for (const KeyEntry& key : kKeys)
        set(key.name, key.number);
    char name[4] = {};
    for (int i = 1; i <= 9; ++i)
    {
        name[0] = static_cast<char>('0' + i);
        set(name, 40 + i);
    }
    for (int i = 0; i < 26; ++i)
    {
        name[0] = static_cast<char>('a' + i);
        set(name, 15 + i);
    }
    for (int i = 0; i <= 9; ++i)
    {
        char keypad[4] = {'[', static_cast<char>('0' + i), ']', '\0'};
        set(keypad, 84 + i);
    }
}

// Touch ids: 1, 2, 3...; 0 is never handed out.
bool AllocateTouchId(NewInputContext& context, uint64_t touch, int32_t& id)
{
    for (const TouchIdEntry& entry : context.touchIds)
    {
        if (entry.touch == touch)
        {
            ErrorString("Touch was already allocated");
            return false;
        }
    }
    context.touchIdCounter = context.touchIdCounter == -1 ? 1 : context.touchIdCounter + 1;
    id = context.touchIdCounter;
    context.touchIds.push_back(TouchIdEntry{touch, id});
    return true;
}

bool ReleaseTouchId(NewInputContext& context, uint64_t touch, int32_t& id)
{
    for (size_t i = 0; i < context.touchIds.size(); ++i)
    {
        if (context.touchIds[i].touch == touch)
        {
            id = context.touchIds[i].id;
            context.touchIds.erase(context.touchIds.begin() + i);
            return true;
        }
    }
    ErrorString("Touch was already deallocated");
    return false;
}

bool FindTouchId(const NewInputContext& context, uint64_t touch, int32_t& id)
{
    for (const TouchIdEntry& entry : context.touchIds)
    {
        if (entry.touch == touch)
        {
            id = entry.id;
            return true;
        }
    }
    return false;
}

void QueuePenEvent(NewInputContext& context, const UIKitTouch& touch)
{
    uint8_t* event = context.penEvent;
    uint16_t buttons = Get<uint16_t>(event, kState + 32);
    if (touch.phase >= 0 && touch.phase <= 2)
        buttons |= 1;
    else if (touch.phase == 3 || touch.phase == 4)
        buttons &= static_cast<uint16_t>(~1u);
    else
        ErrorString(FormatString("Unknown stylus event: %d", touch.phase).c_str());
    Put(event, kState + 32, buttons);

    const Vector2f position = ViewPointToScreen(touch.LocationInView(touch.view), GetTouchInput().GetDavorView());
    Put(event, kState + 0, position.x);
    Put(event, kState + 4, position.y);
    const float altitude = touch.altitudeAngle;
    const float azimuth = touch.azimuthAngle;
    Put(event, kState + 16, std::cos(altitude) * std::cos(azimuth));
    Put(event, kState + 20, std::cos(altitude) * std::sin(azimuth));
    // A pen that reports no maximum force has no pressure to scale.
    const float pressure = touch.maximumPossibleForce > 0.0f ? touch.force / touch.maximumPossibleForce : 0.0f;
    Put(event, kState + 24, pressure);
    SetEventTime(event, ToInputTime(touch.timestamp));
    InputModule::QueueEvent(event);
}

void ApplyButton(ControllerEntry& entry, int32_t button, const GCControllerButtonInput& input)
{
    uint32_t bits = Get<uint32_t>(entry.event, kState);
    if (input.isPressed)
        bits |= 1u << button;
    else
        bits &= ~(1u << button);
    Put(entry.event, kState, bits);
    Put(entry.event, kState + 4 + 4 * button, input.value);
}

const GCControllerButtonInput& ButtonOf(const GCController& controller, GCControllerElement element)
{
    switch (element)
    {
        case kGCElementButtonA: return controller.buttonA;
        case kGCElementButtonB: return controller.buttonB;
        case kGCElementButtonX: return controller.buttonX;
        case kGCElementButtonY: return controller.buttonY;
        case kGCElementLeftShoulder: return controller.leftShoulder;
        case kGCElementRightShoulder: return controller.rightShoulder;
        case kGCElementLeftTrigger: return controller.leftTrigger;
        default: return controller.rightTrigger;
    }
}

ControllerEntry* FindController(NewInputContext& context, const GCController* controller)
{
    for (ControllerEntry& entry : context.controllers)
        if (entry.identity == controller->identity)
            return &entry;
    return nullptr;
}

void OnControllerElementChanged(void* user, GCController* controller, GCControllerElement element)
{
    NewInputContext& context = *static_cast<NewInputContext*>(user);
    ControllerEntry* entry = FindController(context, controller);
    if (entry == nullptr || element < 0 || element >= kGCElementCount || entry->kind[element] == kElementNone)
        return;
    SetEventTime(entry->event, InputModule::GetCurrentTime());
    switch (entry->kind[element])
    {
        case kElementButton:
            ApplyButton(*entry, entry->index[element], ButtonOf(*controller, element));
            break;
        case kElementDpadButtons:
            ApplyButton(*entry, 0, controller->dpadUp);
            ApplyButton(*entry, 1, controller->dpadDown);
            ApplyButton(*entry, 2, controller->dpadLeft);
            ApplyButton(*entry, 3, controller->dpadRight);
            break;
        case kElementStick:
        {
            const GCControllerAxes& stick =
                element == kGCElementLeftThumbstick ? controller->leftThumbstick : controller->rightThumbstick;
            const int32_t firstAxis = entry->index[element] == 4 ? 0 : 2;
            Put(entry->event, kState + 68 + 4 * firstAxis, stick.x);
            Put(entry->event, kState + 68 + 4 * (firstAxis + 1), stick.y);
            break;
        }
        default:
            ErrorString("Unknown Game Controller event type");
            break;
    }
    InputModule::QueueEvent(entry->event);
}

// A pause is a press and a release with the same time.
void OnControllerPaused(void* user, GCController* controller)
{
    NewInputContext& context = *static_cast<NewInputContext*>(user);
    ControllerEntry* entry = FindController(context, controller);
    if (entry == nullptr)
        return;
    SetEventTime(entry->event, InputModule::GetCurrentTime());
    ApplyButton(*entry, 14, GCControllerButtonInput{true, 1.0f});
    InputModule::QueueEvent(entry->event);
    ApplyButton(*entry, 14, GCControllerButtonInput{false, 0.0f});
    InputModule::QueueEvent(entry->event);
}

void InstallControllerHandlers(NewInputContext& context, ControllerEntry& entry)
{
    GCController* controller = entry.controller;
    controller->pausedHandler = &OnControllerPaused;
    controller->pausedUser = &context;
    for (int i = 0; i < kGCElementCount; ++i)
    {
        entry.kind[i] = kElementNone;
        entry.index[i] = 0;
    }
    auto map = [&entry](GCControllerElement element, ElementKind kind, int32_t index) {
        entry.kind[element] = kind;
        entry.index[element] = index;
    };
    const bool extended = controller->hasExtendedGamepad;
    map(kGCElementButtonA, kElementButton, 12);
    map(kGCElementButtonB, kElementButton, 13);
    map(kGCElementButtonX, kElementButton, 10);
    map(kGCElementButtonY, kElementButton, 11);
    map(kGCElementLeftShoulder, kElementButton, 6);
    map(kGCElementRightShoulder, kElementButton, 7);
    map(kGCElementDpad, kElementDpadButtons, 0);
    if (extended)
    {
        map(kGCElementLeftTrigger, kElementButton, 8);
        map(kGCElementRightTrigger, kElementButton, 9);
        map(kGCElementLeftThumbstick, kElementStick, 4);
        map(kGCElementRightThumbstick, kElementStick, 5);
    }
    controller->valueChangedHandler = &OnControllerElementChanged;
    controller->valueChangedUser = &context;
}

void OnControllersChanged(void* user)
{
    RefreshControllerDevices(*static_cast<NewInputContext*>(user));
}
} // namespace

NewInputContext* GetNewInputContext()
{
    return s_Context;
}

NewInputContext* CreateNewInputContext()
{
    NewInputContext* context = DAVOR_NEW(NewInputContext, kMemInput)();
    if (s_Context == nullptr)
        s_Context = context;
    return context;
}

void DestroyNewInputContext(NewInputContext* context)
{
    if (context == nullptr)
        return;
    if (s_Context == context)
        s_Context = nullptr;
    DAVOR_DELETE(context, kMemInput);
}

double ToInputTime(double timestamp)
{
    return InputModule::GetCurrentTime() - (ProcessInfoSystemUptime() - timestamp);
}

bool InitNewInputBackend(NewInputContext& context)
{
    InputModule::Initialize();

    RefreshControllerDevices(context);
    context.controllerObserver = GCAddControllerObserver(&OnControllersChanged, &context);

    context.motionManager = DAVOR_NEW(CMMotionManager, kMemInput)();
    if (context.motionManager->isAccelerometerAvailable)
        context.accelerometer = DAVOR_NEW(iphone::NewInput::AccelerometerDevice, kMemInput)(context.motionManager);
    if (context.motionManager->isGyroAvailable)
        context.gyroscope = DAVOR_NEW(iphone::NewInput::GyroscopeDevice, kMemInput)(context.motionManager);
    if (context.motionManager->isDeviceMotionAvailable)
        context.motion = DAVOR_NEW(iphone::NewInput::MotionDevice, kMemInput)(context.motionManager);

    FillKeyTable(context.keyTable);
    context.keyboardId = InputModule::RegisterDevice(IOSDevice("Keyboard"), nullptr);
    PrepareStateEvent(context.keyboardEvent, kKeyboardEventSize, context.keyboardId, FourCC("KEYS"));

    context.touchscreenId = InputModule::RegisterDevice(IOSDevice("Touchscreen"), nullptr);
    context.touchIdCounter = 0;

    if (GetTouchInput().IsStylusSupported())
    {
        context.penId = InputModule::RegisterDevice(IOSDevice("Pen"), nullptr);
        PrepareStateEvent(context.penEvent, kPenEventSize, context.penId, FourCC("PEN "));
    }
    return true;
}

void ShutdownNewInputBackend(NewInputContext& context)
{
    DAVOR_DELETE(context.accelerometer, kMemInput);
    DAVOR_DELETE(context.gyroscope, kMemInput);
    DAVOR_DELETE(context.motion, kMemInput);
    context.accelerometer = nullptr;
    context.gyroscope = nullptr;
    context.motion = nullptr;
    DAVOR_DELETE(context.motionManager, kMemInput);
    context.motionManager = nullptr;
    if (context.controllerObserver != 0)
        GCRemoveControllerObserver(context.controllerObserver);
    context.controllerObserver = 0;
    for (ControllerEntry& entry : context.controllers)
    {
        entry.controller->valueChangedHandler = nullptr;
        entry.controller->pausedHandler = nullptr;
    }
    context.controllers.clear();
    InputModule::Shutdown();
}

void RefreshControllerDevices(NewInputContext& context)
{
    for (ControllerEntry& entry : context.controllers)
        entry.seen = false;
    const GCControllerList* list = GCCurrentControllers();
    for (size_t i = 0; list != nullptr && i < list->count; ++i)
    {
        GCController* controller = list->controllers[i];
        if (ControllerEntry* entry = FindController(context, controller))
        {
            entry->controller = controller; // the record may have moved in the list
            entry->seen = true;
            continue;
        }
        InputDeviceDescription description = IOSDevice("iOSGameController");
        description.product = controller->vendorName[0] != '\0' ? controller->vendorName : "Unknown";
        description.capabilities = controller->hasExtendedGamepad ? "{\"controllerType\":1}" : "{\"controllerType\":0}";
        ControllerEntry& entry = context.controllers.emplace_back();
        entry.identity = controller->identity;
        entry.controller = controller;
        entry.deviceId = InputModule::RegisterDevice(description, nullptr, true);
        PrepareStateEvent(entry.event, kControllerEventSize, entry.deviceId, FourCC("IGC "));
        entry.seen = true;
        InstallControllerHandlers(context, entry);
    }
    for (size_t i = context.controllers.size(); i-- > 0;)
    {
        if (!context.controllers[i].seen)
        {
            InputModule::RemoveDevice(context.controllers[i].deviceId, -1.0);
            context.controllers.erase(context.controllers.begin() + i);
        }
    }
}

void QueueTouchEvents(NewInputContext& context, const UIKitTouch* touches, size_t count)
{
    TouchInput& touchInput = GetTouchInput();
    for (size_t i = 0; i < count; ++i)
    {
        const UIKitTouch& touch = touches[i];
        if (touch.type == 2)
        {
            if (context.penId != 0)
                QueuePenEvent(context, touch);
            continue;
        }
        if (touch.phase > 4 || touch.phase < 0)
        {
            ErrorString(FormatString("Unknown touch event: %d", touch.phase).c_str());
            continue;
        }
        int32_t id = 0;
        uint8_t phase;
        bool ok;
        switch (touch.phase)
        {
            case 0:
                ok = AllocateTouchId(context, touch.identity, id);
                phase = 1;
                break;
            case 3:
                ok = ReleaseTouchId(context, touch.identity, id);
                phase = 3;
                break;
            case 4:
                ok = ReleaseTouchId(context, touch.identity, id);
                phase = 4;
                break;
            default:
                // Moved or stationary; a touch whose began was missed starts here.
                if (FindTouchId(context, touch.identity, id))
                {
                    ok = true;
                    phase = 2;
                }
                else
                {
                    ok = AllocateTouchId(context, touch.identity, id);
                    phase = 1;
                }
                break;
        }
        if (!ok)
            continue;

        uint8_t event[kTouchEventSize];
        PrepareStateEvent(event, kTouchEventSize, context.touchscreenId, FourCC("TOUC"));
        SetEventTime(event, ToInputTime(touch.timestamp));
        const Vector2f position = ViewPointToScreen(touch.LocationInView(touch.view), touchInput.GetDavorView());
        Put(event, kState + 0, id);
        Put(event, kState + 4, position.x);
        Put(event, kState + 8, position.y);
        Put(event, kState + 20, touchInput.IsForceTouchAvailable() ? touch.force : 1.0f);
        Put(event, kState + 24, touch.majorRadius);
        Put(event, kState + 28, touch.majorRadius);
        Put(event, kState + 32, phase);
        Put(event, kState + 35, static_cast<uint8_t>(touch.type == 1 ? 1 : 0));
        InputModule::QueueEvent(event);
    }
}

void SetKeyboardDeviceKey(NewInputContext& context, int32_t keyCode, bool down)
{
    if (keyCode < 0 || keyCode >= kNewInputKeyTableSize)
        return;
    uint8_t* event = context.keyboardEvent;
    SetEventTime(event, InputModule::GetCurrentTime());
    const int32_t number = context.keyTable[keyCode];
    if (number < 128)
    {
        uint8_t& bits = event[kState + number / 8];
        if (down)
            bits = static_cast<uint8_t>(bits | (1u << (number % 8)));
        else
            bits = static_cast<uint8_t>(bits & ~(1u << (number % 8)));
    }
    InputModule::QueueEvent(event);
}

void QueueKeyCommandText(NewInputContext& context, const UIKitKeyCommand& command)
{
    const char16_t* input = command.input != nullptr ? command.input : u"";
    for (; *input != 0; ++input)
        InputModule::QueueValueEvent(kInputEventText, context.keyboardId, static_cast<int32_t>(*input),
            InputModule::GetCurrentTime());
}

int32_t NewInputKeyNumber(const NewInputContext& context, int32_t keyCode)
{
    return keyCode >= 0 && keyCode < kNewInputKeyTableSize ? context.keyTable[keyCode] : 0;
}

int32_t NewInputTouchscreenId(const NewInputContext& context)
{
    return context.touchscreenId;
}

int32_t NewInputPenId(const NewInputContext& context)
{
    return context.penId;
}

int32_t NewInputKeyboardId(const NewInputContext& context)
{
    return context.keyboardId;
}

size_t NewInputControllerIds(const NewInputContext& context, int32_t* ids, size_t capacity)
{
    size_t count = 0;
    for (const ControllerEntry& entry : context.controllers)
        if (count < capacity)
            ids[count++] = entry.deviceId;
    return count;
}

InputDeviceCallbacks* NewInputMotionDevice(const NewInputContext& context, int kind)
{
    switch (kind)
    {
        case 0: return context.accelerometer;
        case 1: return context.gyroscope;
        default: return context.motion;
    }
}

CMMotionManager* NewInputMotionManager(const NewInputContext& context)
{
    return context.motionManager;
}
