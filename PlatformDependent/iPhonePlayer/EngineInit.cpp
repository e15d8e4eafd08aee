#include "PlatformDependent/iPhonePlayer/EngineInit.h"

#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/Version.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

bool ReadBootConfig(const char* bundleDirectory, int argc, const char* const* argv)
{
    const char* const* arguments = argc > 1 && argv != nullptr ? argv + 1 : nullptr;
    int count = arguments != nullptr ? argc - 1 : 0;
    if (BootConfig::ReadFileFormatted(arguments, count, "%s/%s/%s", bundleDirectory ? bundleDirectory : "", "Data", "boot.config"))
        return true;
    WarningString("no boot config - using default values");
    BootConfig::GetGlobalConfig().InitFromCommandLine(arguments, count);
    return false;
}

void EngineInitRuntime(int argc, const char* const* argv)
{
    char banner[64];
    snprintf(banner, sizeof(banner), "Davor engine version %s", kEngineVersionText);
    LogString(banner);
    ReadBootConfig(GetFileSystem().GetApplicationContentsPath().c_str(), argc, argv);
    SetupArgv(argc, argv);
    InitializeRuntime();
}
