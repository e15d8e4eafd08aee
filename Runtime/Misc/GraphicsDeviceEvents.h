// Graphics device events (initialise after the device is created, shut down before it is
// destroyed) sent to the engine's device-event callbacks and to the native plugins, and the
// table of native plugins that the audio module asks for effect definitions.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

// Renderer kind reported by the Metal device; the OpenGL ES device passes its own value.
inline constexpr int32_t kGfxRendererMetal = 16;

struct NativePluginRecord
{
    using DeviceEventFunc = void (*)(void* deviceInterfaces, int32_t rendererKind, int32_t eventType);
    using RenderEventFunc = void (*)(int32_t eventData);
    // Sets *definitions to the plugin's audio effect definitions and returns how many there are.
    using GetAudioEffectDefinitionsFunc = int32_t (*)(void*** definitions);

    DeviceEventFunc deviceEvent = nullptr;
    RenderEventFunc renderEvent = nullptr;
    GetAudioEffectDefinitionsFunc getAudioEffectDefinitions = nullptr;
};

// The process's plugin records (label "Manager"), in load order; created on first use.
dynamic_array<NativePluginRecord>& GetNativePlugins();

// Records the renderer kind on an initialise event, invokes the device-event callbacks of
// GlobalCallbacks with the event type, then the device-event function of every plugin.
// Runs on the thread that creates or destroys the device.
void SendGraphicsDeviceEvent(void* deviceInterfaces, int32_t rendererKind, GfxDeviceEventType eventType);
// The renderer kind of the last initialise event; -1 before the first one.
int32_t GetGraphicsDeviceEventRendererKind();

int32_t GetNativePluginCount();
// The number of audio effect definitions of plugin index, with *definitions set by the plugin;
// 0 (and *definitions untouched) for an index outside the table or a plugin without effects.
int32_t GetPluginAudioEffectDefinitions(int32_t index, void*** definitions);
