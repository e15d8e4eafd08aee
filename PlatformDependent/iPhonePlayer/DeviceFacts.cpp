#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/SystemInfo.h"

namespace
{
constexpr DeviceProfile kPhoneProfile = {"iPhone10,3", 1125, 2436, 3.0f};
constexpr DeviceProfile kCIProfile = {"iPhone8,4", 640, 1136, 2.0f};

bool HasPrefix(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// One row of the model table: a prefix (or exact text) and the generation, or a function of the
// number following the prefix.
struct ModelRule
{
    const char* text;
    bool exact;
    int generation;
    int (*byNumber)(int n);
};

const ModelRule kModelRules[] = {
    {"iPhone2,1", true, 3, nullptr},
    {"iPhone3,", false, 8, nullptr},
    {"iPhone4,", false, 11, nullptr},
    {"iPhone5,", false, 0, [](int n) { return n < 3 ? 13 : 17; }},
    {"iPhone6,", false, 18, nullptr},
    {"iPhone7,2", false, 21, nullptr},
    {"iPhone7,1", false, 22, nullptr},
    {"iPhone8,1", false, 25, nullptr},
    {"iPhone8,2", false, 26, nullptr},
    {"iPhone8,4", false, 29, nullptr},
    {"iPhone9,1", false, 31, nullptr},
    {"iPhone9,3", false, 31, nullptr},
    {"iPhone9,2", false, 32, nullptr},
    {"iPhone9,4", false, 32, nullptr},
    {"iPhone10,1", false, 37, nullptr},
    {"iPhone10,4", false, 37, nullptr},
    {"iPhone10,2", false, 38, nullptr},
    {"iPhone10,5", false, 38, nullptr},
    {"iPhone10,3", false, 39, nullptr},
    {"iPhone10,6", false, 39, nullptr},
    {"iPhone11,8", false, 42, nullptr},
    {"iPhone11,2", false, 40, nullptr},
    {"iPhone11,4", false, 41, nullptr},
    {"iPhone11,6", false, 41, nullptr},
    {"iPhone12,1", false, 48, nullptr},
    {"iPhone12,3", false, 49, nullptr},
    {"iPhone12,5", false, 50, nullptr},
    {"iPod4,1", true, 9, nullptr},
    {"iPod5,", false, 14, nullptr},
    {"iPod7,", false, 33, nullptr},
    {"iPad2,", false, 0, [](int n) { return n < 5 ? 10 : 15; }},
    {"iPad3,", false, 0, [](int n) { return n < 4 ? 12 : 16; }},
    {"iPad4,", false, 0, [](int n) { return n < 4 ? 19 : (n <= 6 ? 20 : 23); }},
    {"iPad5,", false, 0, [](int n) { return n == 1 || n == 2 ? 28 : 24; }},
    {"iPad6,", false, 0, [](int n) { return n == 7 || n == 8 ? 27 : (n == 3 || n == 4 ? 30 : 34); }},
    {"iPad7,", false, 0, [](int n) { return n == 1 || n == 2 ? 35 : (n == 3 || n == 4 ? 36 : 45); }},
    {"iPad8,", false, 0, [](int n) { return n >= 1 && n <= 4 ? 43 : 44; }},
    {"iPhone", false, 10001, nullptr},
    {"iPad", false, 10002, nullptr},
    {"iPod", false, 10003, nullptr},
};

bool IsNotchedPhone(int generation)
{
    return (generation >= 39 && generation <= 42) || (generation >= 48 && generation <= 50);
}

struct LanguageCode
{
    const char* code;
    int number;
};

const LanguageCode kLanguagePrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};

const LanguageCode kLanguageCodes[] = {
    {"af", 0}, {"ar", 1}, {"eu", 2}, {"be", 3}, {"bg", 4}, {"ca", 5}, {"zh", 6}, {"hr", 31}, {"cs", 7},
    {"da", 8}, {"nl", 9}, {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
    {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
    {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28},
    {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
    {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

const DeviceProfile& GetDeviceProfile()
{
    static DeviceProfile s_Profile;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        const char* name = getenv("DAVOR_DEVICE_PROFILE");
        s_Profile = name != nullptr && strcmp(name, "ci") == 0 ? kCIProfile : kPhoneProfile;
        const char* model = getenv("DAVOR_DEVICE_MODEL");
        if (model != nullptr && model[0] != '\0')
            s_Profile.model = strdup(model);
    });
    return s_Profile;
}

const char* ShellDeviceModel()
{
    return GetDeviceProfile().model;
}

int ShellModelToGeneration(const char* model)
{
    if (model == nullptr)
        return 0;
    for (const ModelRule& rule : kModelRules)
    {
        if (rule.exact ? strcmp(model, rule.text) != 0 : !HasPrefix(model, rule.text))
            continue;
        if (rule.byNumber != nullptr)
            return rule.byNumber(atoi(model + strlen(rule.text)));
        return rule.generation;
    }
    return 0;
}

int ShellDeviceGeneration()
{
    return ShellModelToGeneration(ShellDeviceModel());
}

float ShellScreenDPIForGeneration(int generation)
{
    switch (generation)
    {
        case 3: case 15:
            return 163.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 34: case 35: case 36: case 43: case 44:
        case 45: case 10002:
            return 264.0f;
        case 22: case 26: case 32: case 38:
            return 401.0f;
        case 39: case 40: case 41: case 49: case 50:
            return 458.0f;
        case 10001: case 10003:
            return 326.0f;
        default:
            break;
    }
    if (generation < 3 || generation > 50 || (generation >= 4 && generation <= 7) || generation == 46 || generation == 47)
        return 0.0f;
    return 326.0f;
}

float ShellScreenDPI()
{
    static const float s_DPI = ShellScreenDPIForGeneration(ShellDeviceGeneration());
    return s_DPI;
}

bool ShellSupportsUpsideDownForGeneration(int generation)
{
    return !IsNotchedPhone(generation);
}

bool ShellSupportsUpsideDown()
{
    return ShellSupportsUpsideDownForGeneration(ShellDeviceGeneration());
}

int ShellSupportedOrientationMaskForGeneration(int generation)
{
    return IsNotchedPhone(generation) ? 26 : 30;
}

int ShellSupportedOrientationMask()
{
    return ShellSupportedOrientationMaskForGeneration(ShellDeviceGeneration());
}

bool IsIPhoneModel()
{
    return HasPrefix(ShellDeviceModel(), "iPhone");
}

int LanguageTagToSystemLanguage(const char* tag)
{
    if (tag == nullptr)
        return 42;
    for (const LanguageCode& entry : kLanguagePrefixes)
        if (HasPrefix(tag, entry.code))
            return entry.number;
    if (tag[0] == '\0' || tag[1] == '\0')
        return 42;
    for (const LanguageCode& entry : kLanguageCodes)
        if (tag[0] == entry.code[0] && tag[1] == entry.code[1])
            return entry.number;
    return 42;
}

const char* ShellPreferredLanguage()
{
    static char s_Tag[64];
    static std::once_flag s_Once;
    static bool s_Found = false;
    std::call_once(s_Once, [] {
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = getenv(variable);
            if (value == nullptr || value[0] == '\0')
                continue;
            size_t length = strcspn(value, ":.@");
            if (length == 0 || length >= sizeof(s_Tag))
                continue;
            memcpy(s_Tag, value, length);
            s_Tag[length] = '\0';
            if (strcmp(s_Tag, "C") == 0 || strcmp(s_Tag, "POSIX") == 0)
                return;
            for (char* p = s_Tag; *p; ++p)
                if (*p == '_')
                    *p = '-';
            s_Found = true;
            return;
        }
    });
    return s_Found ? s_Tag : nullptr;
}

int ShellSystemLanguage()
{
    static const int s_Language = LanguageTagToSystemLanguage(ShellPreferredLanguage());
    return s_Language;
}

const char* ShellDeviceName()
{
    static char s_Name[256];
    static std::once_flag s_Once;
    static bool s_Found = false;
    std::call_once(s_Once, [] {
        s_Found = gethostname(s_Name, sizeof(s_Name) - 1) == 0 && s_Name[0] != '\0';
        s_Name[sizeof(s_Name) - 1] = '\0';
    });
    return s_Found ? s_Name : nullptr;
}

const char* ShellSystemName()
{
    return GetSystemName()[0] != '\0' ? GetSystemName() : nullptr;
}

const char* ShellSystemVersion()
{
    return GetSystemVersion()[0] != '\0' ? GetSystemVersion() : nullptr;
}

const char* ShellVendorIdentifier()
{
    return GetDeviceUniqueIdentifier();
}

const char* ShellDeviceUniqueIdentifier()
{
    return ShellVendorIdentifier();
}

const char* ShellAdvertisingIdentifier()
{
    return nullptr;
}

bool ShellAdvertisingTrackingEnabled()
{
    return false;
}

int ShellProcessorCount()
{
    return GetProcessorCount();
}

bool ShellSupportsPencilForGeneration(int generation)
{
    return generation == 27 || generation == 30 || generation == 35 || generation == 36;
}

bool ShellSupportsPencil()
{
    return ShellSupportsPencilForGeneration(ShellDeviceGeneration());
}

bool ShellDisplayIsWideGamut()
{
    return false;
}

int ShellAbortOnScriptException()
{
    return 0;
}
