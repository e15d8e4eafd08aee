// The player program's own options ("--frames N", "--window", "--device <profile>",
// "--input-script FILE", "--screenshot DIR", "--data DIR"); every other argument is the engine's.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct PlayerOptions
{
    // 0: no limit (a window runs until closed); headless runs default to kDefaultHeadlessFrames.
    uint64_t frames = 0;
    bool window = false;
    core::string device;
    core::string inputScript;
    core::string screenshotFolder;
    core::string dataFolder;
    bool help = false;

    static constexpr uint64_t kDefaultHeadlessFrames = 60;
};

// False with the reason in `error` for an unknown "--" option, a missing or malformed value, an
// unknown device profile, or a data folder that is not a folder.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, core::string& error);
const char* PlayerOptionsUsage();
