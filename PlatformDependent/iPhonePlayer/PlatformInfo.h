// Facts about the device the engine runs on: memory, processors, the boot-relative clock and
// the device's unique identifier. Each is computed once and cached.
#pragma once

#include <cstdint>

int GetPhysicalMemoryMB();
int GetProcessorCount();
// Seconds since the first call (which returns 0), on a clock that keeps counting while the
// device sleeps and never goes back when the wall-clock time is changed.
double GetTimeSinceStartup();
// The device's identifier in UUID text form, stable across runs; null when none can be made.
const char* GetDeviceUniqueIdentifier();
