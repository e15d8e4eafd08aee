#include "Runtime/Misc/EndOfFrameCallbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/EndOfFrameCallback.h"
#include "Runtime/Misc/GraphicsDeviceEvents.h"

namespace
{
std::vector<int> s_Ran;
std::atomic<int> s_Released{0};

// Records its id and releases itself, as real callbacks do.
class RecordingCallback final : public EndOfFrameCallback
{
public:
    explicit RecordingCallback(int id) : m_Id(id) {}
    void Invoke() override
    {
        s_Ran.push_back(m_Id);
        ++s_Released;
        delete this;
    }

private:
    int m_Id;
};

TEST(EndOfFrameCallbacksTest, CurrentFrameCallbacksRunOnceInRegistrationOrder)
{
    s_Ran.clear();
    for (int id = 1; id <= 3; ++id)
        RegisterEndOfFrameCallback(new RecordingCallback(id), false);
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3}));
    TriggerEndOfFrameCallbacks();
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(s_Ran.size(), 3u);
}

TEST(EndOfFrameCallbacksTest, NextFrameCallbackRunsAtTheEndOfTheFollowingFrame)
{
    s_Ran.clear();
    // An empty trigger only flips the queues; the flag still means "one frame later".
    TriggerEndOfFrameCallbacks();
    RegisterEndOfFrameCallback(new RecordingCallback(2), true);
    RegisterEndOfFrameCallback(new RecordingCallback(1), false);
    RegisterEndOfFrameCallback(nullptr, false);
    TriggerEndOfFrameCallbacks(); // end of frame N
    EXPECT_EQ(s_Ran, std::vector<int>{1});
    RegisterEndOfFrameCallback(new RecordingCallback(3), false);
    TriggerEndOfFrameCallbacks(); // end of frame N + 1
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2, 3}));
}

TEST(EndOfFrameCallbacksTest, RegistrationsFromSeveralThreadsAllRunOnce)
{
    s_Ran.clear();
    s_Released = 0;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                RegisterEndOfFrameCallback(new RecordingCallback(t * kPerThread + i), (i & 1) != 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    TriggerEndOfFrameCallbacks();
    TriggerEndOfFrameCallbacks();
    EXPECT_EQ(s_Released.load(), kThreads * kPerThread);
    std::vector<bool> seen(kThreads * kPerThread, false);
    for (int id : s_Ran)
    {
        EXPECT_FALSE(seen[static_cast<size_t>(id)]) << id;
        seen[static_cast<size_t>(id)] = true;
    }
}

std::vector<int> s_Events;
void RecordDeviceEvent(int32_t kind)
{
    s_Events.push_back(kind);
}
void RecordDeviceEventWithData(void* data, int32_t kind)
{
    s_Events.push_back(*static_cast<int*>(data) + kind);
}

struct PluginCall
{
    void* interfaces;
    int32_t renderer;
    int32_t event;
};
std::vector<PluginCall> s_PluginCalls;
void PluginDeviceEvent(void* interfaces, int32_t renderer, int32_t event)
{
    s_PluginCalls.push_back({interfaces, renderer, event});
}
void* s_Definitions[3];
int32_t PluginAudioEffects(void*** definitions)
{
    *definitions = s_Definitions;
    return 3;
}

TEST(GraphicsDeviceEventsTest, InitialiseRecordsTheRendererEvenWithoutPlugins)
{
    EXPECT_EQ(GetNativePluginCount(), 0);
    EXPECT_EQ(GetGraphicsDeviceEventRendererKind(), -1);
    SendGraphicsDeviceEvent(nullptr, kGfxRendererMetal, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetGraphicsDeviceEventRendererKind(), kGfxRendererMetal);
    SendGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetGraphicsDeviceEventRendererKind(), kGfxRendererMetal);
}

TEST(GraphicsDeviceEventsTest, EventsReachTheCallbackListThenEveryPluginWithADeviceFunction)
{
    int offset = 100;
    CallbackArray<int32_t>& list = GlobalCallbacks::Get().deviceEvent;
    list.Register(&RecordDeviceEvent);
    list.Register(&RecordDeviceEventWithData, &offset);

    NativePluginRecord withEvents;
    withEvents.deviceEvent = &PluginDeviceEvent;
    NativePluginRecord withoutEvents;
    GetNativePlugins().push_back(withEvents);
    GetNativePlugins().push_back(withoutEvents);

    int interfaces = 0;
    SendGraphicsDeviceEvent(&interfaces, 8, kGfxDeviceEventInitialize);
    SendGraphicsDeviceEvent(&interfaces, 8, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Events, (std::vector<int>{0, 100, 1, 101}));
    ASSERT_EQ(s_PluginCalls.size(), 2u);
    EXPECT_EQ(s_PluginCalls[0].interfaces, &interfaces);
    EXPECT_EQ(s_PluginCalls[0].renderer, 8);
    EXPECT_EQ(s_PluginCalls[0].event, 0);
    EXPECT_EQ(s_PluginCalls[1].event, 1);
    list.Clear();
    GetNativePlugins().clear();
}

TEST(GraphicsDeviceEventsTest, AudioEffectDefinitionsOnlyForPluginsThatHaveThem)
{
    NativePluginRecord plain;
    NativePluginRecord audio;
    audio.getAudioEffectDefinitions = &PluginAudioEffects;
    GetNativePlugins().push_back(plain);
    GetNativePlugins().push_back(audio);
    ASSERT_EQ(GetNativePluginCount(), 2);

    const struct
    {
        int32_t index;
        int32_t count;
    } kCases[] = {{-1, 0}, {0, 0}, {1, 3}, {2, 0}, {1000, 0}};
    for (const auto& c : kCases)
    {
        void** definitions = nullptr;
        EXPECT_EQ(GetPluginAudioEffectDefinitions(c.index, &definitions), c.count) << c.index;
        EXPECT_EQ(definitions, c.count != 0 ? s_Definitions : nullptr) << c.index;
    }
    GetNativePlugins().clear();
}
} // namespace

#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
TEST(EndOfFrameCallbacksTest, EngineShutdownRunsBothQueues)
{
    StaticInitRegistry::InitializeAll();
    s_Ran.clear();
    RegisterEndOfFrameCallback(new RecordingCallback(1), false);
    RegisterEndOfFrameCallback(new RecordingCallback(2), true);
    StaticInitRegistry::CleanupAll();
    EXPECT_EQ(s_Ran, (std::vector<int>{1, 2}));
}
} // namespace
