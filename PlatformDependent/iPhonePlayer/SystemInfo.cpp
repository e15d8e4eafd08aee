#include "PlatformDependent/iPhonePlayer/SystemInfo.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/utsname.h>
#include <time.h>

#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

namespace
{
struct SystemNames
{
    char name[65];
    char version[65];
    char machine[65];
    char combined[140];
};

const SystemNames& GetSystemNames()
{
    static SystemNames s_Names;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        utsname info;
        if (uname(&info) == 0)
        {
            snprintf(s_Names.name, sizeof(s_Names.name), "%s", info.sysname);
            // The release up to its first non-version character ("6.1.0-13-amd64" gives "6.1.0").
            size_t length = strspn(info.release, "0123456789.");
            snprintf(s_Names.version, sizeof(s_Names.version), "%.*s", static_cast<int>(length), info.release);
            snprintf(s_Names.machine, sizeof(s_Names.machine), "%s", info.machine);
        }
        if (s_Names.machine[0] == '\0')
            snprintf(s_Names.machine, sizeof(s_Names.machine), "UNKNOWN");
        snprintf(s_Names.combined, sizeof(s_Names.combined), "%s %s", s_Names.name, s_Names.version);
    });
    return s_Names;
}

const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
};
} // namespace

double GetTimeSinceBoot()
{
    timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const char* GetOperatingSystemString()
{
    return GetSystemNames().combined;
}

const char* GetSystemName()
{
    return GetSystemNames().name;
}

const char* GetSystemVersion()
{
    return GetSystemNames().version;
}

int ParseOSVersionNumber(const char* version)
{
    int major = 0, minor = 0, patch = 0;
    if (version == nullptr || sscanf(version, "%d.%d.%d\n", &major, &minor, &patch) < 1)
        return 0;
    return major * 10000 + minor * 100 + patch;
}

int GetOSVersionNumber()
{
    static int s_Version = 0;
    static std::mutex s_Mutex;
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Version == 0)
        s_Version = ParseOSVersionNumber(GetSystemVersion());
    return s_Version;
}

const char* GetProcessorTypeString()
{
    return GetSystemNames().machine;
}

int GetGraphicsMemoryMBForPhysical(int physicalMB)
{
    if (physicalMB <= 0)
        return 0;
    uint32_t rounded = 1;
    while (rounded < static_cast<uint32_t>(physicalMB))
        rounded <<= 1;
    return static_cast<int>(rounded / 4);
}

int GetGraphicsMemoryMB()
{
    return GetGraphicsMemoryMBForPhysical(GetPhysicalMemoryMB());
}

int GetSystemLanguage()
{
    return ShellSystemLanguage();
}

const char* GetSystemLanguageCode(int language)
{
    if (language < 0 || language >= static_cast<int>(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0])))
        return "";
    return kLanguageCodes[language];
}

const char* GetPlatformName()
{
    return "iPhonePlayer";
}

bool IsIPhoneModelQuery()
{
    return IsIPhoneModel();
}
