// Player settings the shell reads (home indicator, accelerometer rate, custom background
// behaviour), with the run-time home-indicator override the scripts can set.
#pragma once

#include <cstdint>

// The run-time override when one was set, else the player setting "hideHomeButton".
bool GetHideHomeIndicator();
void SetHideHomeIndicatorOverride(bool hide);
void ClearHideHomeIndicatorOverride();
// Accelerometer updates per second; 0 or less means none. 0 without player settings.
int32_t GetAccelerometerFrequency();
// When on, the scripts decide about pausing when the application resigns active.
bool GetUseCustomAppBackgroundBehavior();
