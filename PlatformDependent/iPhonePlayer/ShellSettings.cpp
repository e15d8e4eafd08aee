#include "PlatformDependent/iPhonePlayer/ShellSettings.h"

#include <atomic>

#include "Runtime/Misc/PlayerSettings.h"

namespace
{
// -1 no override, 0 show, 1 hide.
std::atomic<int> s_HideHomeIndicatorOverride{-1};
} // namespace

bool GetHideHomeIndicator()
{
    int override = s_HideHomeIndicatorOverride.load();
    if (override >= 0)
        return override == 1;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetData().hideHomeButton;
}

void SetHideHomeIndicatorOverride(bool hide)
{
    s_HideHomeIndicatorOverride.store(hide ? 1 : 0);
}

void ClearHideHomeIndicatorOverride()
{
    s_HideHomeIndicatorOverride.store(-1);
}

int32_t GetAccelerometerFrequency()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetData().accelerometerFrequency : 0;
}

bool GetUseCustomAppBackgroundBehavior()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetData().iosUseCustomAppBackgroundBehavior;
}
