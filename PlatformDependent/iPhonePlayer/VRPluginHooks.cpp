#include "PlatformDependent/iPhonePlayer/VRPluginHooks.h"

#include "Platform/Foundation/PluginClasses.h"

const char* const kGoogleVRIntegrationClass = "DavorGoogleVRCardboardIntegration";
const char* const kVuforiaIntegrationClass = "DavorVuforiaVRIntegration";

namespace
{
bool LoadIntegration(const char* className, void** entrySlot, const char* pluginName)
{
    PluginClass integration;
    if (!FindPluginClass(className, integration) || integration.loadPluginWithName == nullptr)
        return false;
    return integration.loadPluginWithName(entrySlot, pluginName);
}
} // namespace

bool ShellLoadPluginByClassName(const char* pluginName)
{
    // A missing name is the empty name, which no class has.
    PluginClass plugin;
    if (!FindPluginClass(pluginName != nullptr ? pluginName : "", plugin) || plugin.loadPlugin == nullptr)
        return false;
    return plugin.loadPlugin();
}

bool ShellGoogleVRLoadPlugin(void** entrySlot, const char* pluginName)
{
    return LoadIntegration(kGoogleVRIntegrationClass, entrySlot, pluginName);
}

void ShellGoogleVRSetTransitionView(bool enable)
{
    PluginClass integration;
    if (FindPluginClass(kGoogleVRIntegrationClass, integration) && integration.setEnableTransitionView != nullptr)
        integration.setEnableTransitionView(enable);
}

void ShellGoogleVRNotifyEnabled(bool enabled)
{
    PluginClass integration;
    if (FindPluginClass(kGoogleVRIntegrationClass, integration) && integration.onVRChangedEnableStatus != nullptr)
        integration.onVRChangedEnableStatus(enabled);
}

bool ShellVuforiaLoadPlugin(void** entrySlot, const char* pluginName)
{
    return LoadIntegration(kVuforiaIntegrationClass, entrySlot, pluginName);
}
