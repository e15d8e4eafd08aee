// Integration classes that plug-ins linked into the program make known by name, with the class
// methods they answer. The engine looks a class up by name each time and asks it only for the
// methods it answers; a missing class or method is normal.
#pragma once

struct PluginClass
{
    const char* name = nullptr;
    // Each is null when the class does not answer the method.
    bool (*loadPlugin)() = nullptr;
    // Stores the plug-in's entry function in *entrySlot; answers the load's result.
    bool (*loadPluginWithName)(void** entrySlot, const char* pluginName) = nullptr;
    void (*setEnableTransitionView)(bool enable) = nullptr;
    void (*onVRChangedEnableStatus)(bool enabled) = nullptr;
};

// Registering a name again replaces the earlier class.
void RegisterPluginClass(const PluginClass& pluginClass);
void UnregisterPluginClass(const char* name);
// A copy of the class of that name; false when no such class exists.
bool FindPluginClass(const char* name, PluginClass& pluginClass);
