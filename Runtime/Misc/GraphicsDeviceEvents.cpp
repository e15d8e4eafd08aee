#include "Runtime/Misc/GraphicsDeviceEvents.h"

#include <atomic>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/RuntimeStatic.h"

namespace
{
struct NativePluginTable
{
    explicit NativePluginTable(MemLabelId label) : plugins(label) {}
    dynamic_array<NativePluginRecord> plugins;
};

RuntimeStatic<NativePluginTable> s_Plugins(kMemManager, alignof(NativePluginTable), "Misc", "NativePlugins");
std::atomic<int32_t> s_RendererKind{-1};
} // namespace

dynamic_array<NativePluginRecord>& GetNativePlugins()
{
    s_Plugins.Initialize();
    return s_Plugins->plugins;
}

void SendGraphicsDeviceEvent(void* deviceInterfaces, int32_t rendererKind, GfxDeviceEventType eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        s_RendererKind.store(rendererKind, std::memory_order_relaxed);
    GlobalCallbacks::Get().deviceEvent.Invoke(eventType);
    for (const NativePluginRecord& plugin : GetNativePlugins())
        if (plugin.deviceEvent != nullptr)
            plugin.deviceEvent(deviceInterfaces, rendererKind, eventType);
}

int32_t GetGraphicsDeviceEventRendererKind()
{
    return s_RendererKind.load(std::memory_order_relaxed);
}

int32_t GetNativePluginCount()
{
    return static_cast<int32_t>(GetNativePlugins().size());
}

int32_t GetPluginAudioEffectDefinitions(int32_t index, void*** definitions)
{
    dynamic_array<NativePluginRecord>& plugins = GetNativePlugins();
    if (index < 0 || static_cast<size_t>(index) >= plugins.size())
        return 0;
    const NativePluginRecord& plugin = plugins[static_cast<size_t>(index)];
    if (plugin.getAudioEffectDefinitions == nullptr)
        return 0;
    return plugin.getAudioEffectDefinitions(definitions);
}
