#include "Modules/Input/InputModule.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "Modules/Input/Tests/InputEventCapture.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Threads/Thread.h"

namespace
{
std::vector<std::string> s_Console;
bool RecordConsole(int, const char* format, va_list args)
{
    char line[1024];
    vsnprintf(line, sizeof(line), format, args);
    s_Console.push_back(line);
    return false;
}

InputDeviceDescription Touchscreen()
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = "Touchscreen";
    return description;
}

std::vector<uint8_t> StateEvent(uint16_t deviceId, uint32_t stateBytes, double time = 1.5)
{
    std::vector<uint8_t> event(sizeof(StateEventHeader) + stateBytes);
    StateEventHeader header{{kInputEventState, static_cast<uint16_t>(event.size()), deviceId, 0, time}, FourCC("TOUC")};
    memcpy(event.data(), &header, sizeof(header));
    for (uint32_t i = 0; i < stateBytes; ++i)
        event[sizeof(header) + i] = static_cast<uint8_t>(i);
    return event;
}

class InputModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartInputCapture();
        s_Console.clear();
        SetConsolePrintHook(RecordConsole);
    }
    void TearDown() override { SetConsolePrintHook(nullptr); }
};

TEST_F(InputModuleTest, DescriptionsAreCompactJsonWithEveryKey)
{
    EXPECT_STREQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\","
                 "\"version\":\"\"}",
        InputDeviceDescriptionToJson(Touchscreen(), false).c_str());
    InputDeviceDescription controller = Touchscreen();
    controller.capabilities = "{\"controllerType\":1}";
    EXPECT_STREQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\","
                 "\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":1}\"}",
        InputDeviceDescriptionToJson(controller, true).c_str());
}

TEST_F(InputModuleTest, InitializeAnnouncesTheModule)
{
    InputModule::Initialize();
    ASSERT_EQ(1u, s_Console.size());
    EXPECT_EQ("New input system (experimental) initialized\n", s_Console[0]);
    EXPECT_EQ(0, InputModule::GetShutDown());
    InputModule::Shutdown();
    EXPECT_EQ(1, InputModule::GetShutDown());
}

TEST_F(InputModuleTest, RegistrationsStopAt65535)
{
    InputDeviceDescription description = Touchscreen();
    EXPECT_EQ(1, InputModule::RegisterDevice(description, nullptr));
    for (int32_t expected = 2; expected < InputModule::kMaxDeviceRegistrations; ++expected)
        ASSERT_EQ(expected, InputModule::RegisterDevice(description, nullptr));
    EXPECT_EQ(65535, InputModule::RegisterDevice(description, nullptr));
    EXPECT_TRUE(s_Console.empty());
    EXPECT_EQ(0, InputModule::RegisterDevice(description, nullptr));
    EXPECT_EQ(0, InputModule::RegisterDevice(description, nullptr));
    ASSERT_EQ(2u, s_Console.size());
    EXPECT_EQ(0u, s_Console[0].find("Couldn't register input device ({\"interface\":\"iOS\""));
    EXPECT_NE(std::string::npos, s_Console[0].find("exceeded maximum number of device registrations (65535)\n"));
}

TEST_F(InputModuleTest, LargeStateEventsBecomeDeltaPieces)
{
    int32_t device = InputModule::RegisterDevice(Touchscreen(), nullptr);
    std::vector<uint8_t> large = StateEvent(static_cast<uint16_t>(device), 1001);
    ASSERT_EQ(1025u, large.size());
    EXPECT_TRUE(InputModule::QueueEvent(large.data()));
    InputModule::Update(kInputUpdateDynamic);

    ASSERT_EQ(2u, GetCapturedInput().events.size());
    struct Expected
    {
        uint16_t size;
        uint32_t offset;
    };
    const Expected pieces[] = {{1024, 0}, {33, 996}};
    uint32_t previousId = 0;
    for (size_t i = 0; i < 2; ++i)
    {
        const std::vector<uint8_t>& event = GetCapturedInput().events[i];
        const InputEventFields header = HeaderOf(event);
        EXPECT_EQ(kInputEventDeltaState, header.type);
        EXPECT_EQ(pieces[i].size, header.sizeInBytes);
        EXPECT_EQ(device, header.deviceId);
        EXPECT_EQ(1.5, header.time);
        EXPECT_EQ(FourCC("TOUC"), ReadAt<uint32_t>(event, 20));
        EXPECT_EQ(pieces[i].offset, ReadAt<uint32_t>(event, 24));
        EXPECT_EQ(static_cast<uint8_t>(pieces[i].offset), event[sizeof(DeltaStateEventHeader)]);
        EXPECT_GT(header.eventId, previousId);
        previousId = header.eventId;
    }
}

TEST_F(InputModuleTest, EventsOfBadSizeAreRefused)
{
    std::vector<uint8_t> text(1025, 0);
    InputEventHeader header{kInputEventText, 1025, 1, 0, 0.0};
    memcpy(text.data(), &header, sizeof(header));
    EXPECT_FALSE(InputModule::QueueEvent(text.data()));
    header.sizeInBytes = 7;
    memcpy(text.data(), &header, sizeof(header));
    EXPECT_FALSE(InputModule::QueueEvent(text.data()));
    EXPECT_EQ(0, InputModule::GetPendingEventCount());
}

TEST_F(InputModuleTest, DeviceEventsNeedAHandedOutId)
{
    InputModule::RemoveDevice(0, 1.0);
    InputModule::QueueDeviceEvent(kInputEventDeviceConfigChanged, 1, 1.0); // nothing registered yet
    EXPECT_EQ(0, InputModule::GetPendingEventCount());

    int32_t device = InputModule::RegisterDevice(Touchscreen(), nullptr);
    InputModule::QueueDeviceEvent(kInputEventDeviceConfigChanged, device, 2.0);
    InputModule::RemoveDevice(device, 3.0);
    EXPECT_TRUE(InputModule::QueueValueEvent(kInputEventText, device, 'q', 4.0));
    InputModule::Update(kInputUpdateDynamic);
    ASSERT_EQ(3u, GetCapturedInput().events.size());
    EXPECT_EQ(kInputEventDeviceConfigChanged, HeaderOf(GetCapturedInput().events[0]).type);
    EXPECT_EQ(20, HeaderOf(GetCapturedInput().events[0]).sizeInBytes);
    EXPECT_EQ(kInputEventDeviceRemoved, HeaderOf(GetCapturedInput().events[1]).type);
    EXPECT_EQ(3.0, HeaderOf(GetCapturedInput().events[1]).time);
    EXPECT_EQ(24, HeaderOf(GetCapturedInput().events[2]).sizeInBytes);
    EXPECT_EQ('q', GetCapturedInput().events[2][20]);
}

TEST_F(InputModuleTest, DevicesAreAnnouncedOnceTheScriptSideAsks)
{
    InputModule::RegisterDevice(Touchscreen(), nullptr);
    InputDeviceDescription keyboard = Touchscreen();
    keyboard.type = "Keyboard";
    InputModule::RegisterDevice(keyboard, nullptr);
    InputModule::Update(kInputUpdateDynamic);
    EXPECT_TRUE(GetCapturedInput().discovered.empty());

    using SetFlag = void (*)(bool);
    auto setFlag = reinterpret_cast<SetFlag>(const_cast<void*>(
        ScriptRuntime::LookupInternalCall("DavorEngineInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback")));
    if (setFlag == nullptr)
    {
        RegisterModule_Input();
        setFlag = reinterpret_cast<SetFlag>(const_cast<void*>(
            ScriptRuntime::LookupInternalCall("DavorEngineInternal.Input.NativeInputSystem::set_hasDeviceDiscoveredCallback")));
    }
    ASSERT_NE(nullptr, setFlag);
    setFlag(true);
    InputModule::Update(kInputUpdateFixed);
    ASSERT_EQ(2u, GetCapturedInput().discovered.size());
    EXPECT_EQ(1, GetCapturedInput().discovered[0].first);
    EXPECT_NE(std::string::npos, GetCapturedInput().discovered[1].second.find("\"Keyboard\""));
    InputModule::Update(kInputUpdateFixed);
    EXPECT_EQ(2u, GetCapturedInput().discovered.size());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 2}), GetCapturedInput().beforeUpdates);
}

TEST_F(InputModuleTest, AnEmptyUpdatePassesNoBuffer)
{
    InputModule::Update(kInputUpdateDynamic);
    EXPECT_TRUE(GetCapturedInput().lastPointerWasNull);
    EXPECT_TRUE(GetCapturedInput().events.empty());
}

TEST_F(InputModuleTest, OtherThreadsGoThroughTheRingAndComeAfterMainThreadEvents)
{
    int32_t device = InputModule::RegisterDevice(Touchscreen(), nullptr);
    std::vector<uint8_t> early = StateEvent(static_cast<uint16_t>(device), 8, 1.0);
    std::thread producer([&] {
        std::vector<uint8_t> fromThread = StateEvent(static_cast<uint16_t>(device), 8, 2.0);
        EXPECT_TRUE(InputModule::QueueEvent(fromThread.data()));
    });
    producer.join();
    EXPECT_TRUE(InputModule::QueueEvent(early.data()));
    InputModule::Update(kInputUpdateDynamic);
    ASSERT_EQ(2u, GetCapturedInput().events.size());
    EXPECT_EQ(1.0, HeaderOf(GetCapturedInput().events[0]).time);
    EXPECT_EQ(2.0, HeaderOf(GetCapturedInput().events[1]).time);
    // Ids follow queueing order, not buffer order.
    EXPECT_GT(HeaderOf(GetCapturedInput().events[0]).eventId, HeaderOf(GetCapturedInput().events[1]).eventId);

    // A full ring drops further events from other threads.
    std::thread flood([&] {
        std::vector<uint8_t> big = StateEvent(static_cast<uint16_t>(device), 1000);
        int accepted = 0;
        while (InputModule::QueueEvent(big.data()))
            ++accepted;
        EXPECT_EQ(7, accepted); // 8192 bytes hold seven 1028-byte records
    });
    flood.join();
}

TEST_F(InputModuleTest, EventsTheScriptSideLeavesStayForTheNextUpdate)
{
    int32_t device = InputModule::RegisterDevice(Touchscreen(), nullptr);
    GetCapturedInput().leaveEvents = 1;
    std::vector<uint8_t> first = StateEvent(static_cast<uint16_t>(device), 4, 1.0);
    InputModule::QueueEvent(first.data());
    InputModule::Update(kInputUpdateDynamic);
    std::vector<uint8_t> second = StateEvent(static_cast<uint16_t>(device), 4, 2.0);
    InputModule::QueueEvent(second.data());
    InputModule::Update(kInputUpdateDynamic);
    ASSERT_EQ(2u, GetCapturedInput().events.size());
    EXPECT_EQ(2.0, HeaderOf(GetCapturedInput().events[1]).time);
}

struct PolledDevice : InputDeviceCallbacks
{
    std::atomic<int> polls{0};
    int64_t IOCTL(uint32_t, void*, int32_t) override { return -1; }
    void Poll() override { polls.fetch_add(1); }
    bool NeedsPolling() override { return true; }
};

TEST_F(InputModuleTest, PolledDevicesShareOnePollingThread)
{
    PolledDevice first, second;
    InputModule::Initialize();
    InputModule::RegisterDevice(Touchscreen(), &first);
    InputModule::RegisterDevice(Touchscreen(), &second);
    for (int i = 0; i < 400 && (first.polls.load() < 2 || second.polls.load() < 2); ++i)
        Thread::Sleep(0.005);
    EXPECT_GE(first.polls.load(), 2);
    EXPECT_GE(second.polls.load(), 2);
    InputModule::RemoveDevice(1, 0.0);
    InputModule::Shutdown();
    int stopped = second.polls.load();
    Thread::Sleep(0.05);
    EXPECT_EQ(stopped, second.polls.load());
}
} // namespace
