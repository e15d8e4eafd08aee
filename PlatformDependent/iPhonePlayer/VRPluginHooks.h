// Entries through which the engine's XR and VR layer loads plug-ins linked into the program: a
// general loader for XR plug-in libraries, and hooks for the two optional VR integrations. Each
// finds its integration class by name on every call; a missing class answers false or does nothing.
#pragma once

extern const char* const kGoogleVRIntegrationClass;
extern const char* const kVuforiaIntegrationClass;

// True when a class of that name exists and answers loadPlugin, which is then called.
bool ShellLoadPluginByClassName(const char* pluginName);
// True when the Google VR integration exists, answers the load with a name, and the load succeeds.
bool ShellGoogleVRLoadPlugin(void** entrySlot, const char* pluginName);
void ShellGoogleVRSetTransitionView(bool enable);
void ShellGoogleVRNotifyEnabled(bool enabled);
// As ShellGoogleVRLoadPlugin, with the Vuforia integration.
bool ShellVuforiaLoadPlugin(void** entrySlot, const char* pluginName);
