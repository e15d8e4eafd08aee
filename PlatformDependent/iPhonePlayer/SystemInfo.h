// System facts the engine core, graphics back ends, scripts and analytics ask for: the clock since
// device boot, the operating system's name and version, processor type, memory budgets and the
// system language. Start-up time is GetTimeSinceStartup (PlatformInfo.h).
#pragma once

#include <cstdint>

// Seconds since the device booted, on a clock that keeps counting while the device sleeps and
// never moves when the wall-clock time is changed.
double GetTimeSinceBoot();

// "<system name> <system version>".
const char* GetOperatingSystemString();
const char* GetSystemName();
const char* GetSystemVersion();
// The version text read as major.minor.patch into major * 10000 + minor * 100 + patch.
int ParseOSVersionNumber(const char* version);
int GetOSVersionNumber();
// The machine's architecture name; "UNKNOWN" when the system does not say.
const char* GetProcessorTypeString();
// The physical memory in MiB rounded up to a power of two, divided by 4.
int GetGraphicsMemoryMBForPhysical(int physicalMB);
int GetGraphicsMemoryMB();
int GetSystemLanguage();
// The language code of an engine language number; empty for numbers outside 0 to 41.
const char* GetSystemLanguageCode(int language);
const char* GetPlatformName();
bool IsIPhoneModelQuery();
