#include "PlatformDependent/iPhonePlayer/AppFacts.h"

#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <link.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/PropertyList.h"
#include "PlatformDependent/iPhonePlayer/Paths.h"

namespace
{
const PropertyListValue& InfoDictionary()
{
    static PropertyListValue s_Info;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        const char* bundle = ShellBundlePath();
        if (bundle == nullptr)
            return;
        std::string path = std::string(bundle) + "/Info.plist";
        if (!ReadPropertyListFile(path.c_str(), s_Info))
            s_Info = PropertyListValue();
    });
    return s_Info;
}

const char* Fill(core::string& field, core::string (*read)())
{
    if (field.empty())
        field = read();
    return field.c_str();
}

bool Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}
} // namespace

core::string GetInfoDictionaryValue(const char* key)
{
    const PropertyListValue* value = InfoDictionary().Find(key);
    if (value == nullptr || value->type == PropertyListValue::kDictionary || value->type == PropertyListValue::kArray)
        return core::string();
    return core::string(value->text.c_str(), value->text.size());
}

const char* GetApplicationIdentifier(ApplicationFacts& facts)
{
    return Fill(facts.bundleIdentifier, [] { return GetInfoDictionaryValue("CFBundleIdentifier"); });
}

const char* GetBundleVersion(ApplicationFacts& facts)
{
    return Fill(facts.bundleVersion, [] { return GetInfoDictionaryValue("CFBundleVersion"); });
}

const char* GetApplicationVersion(ApplicationFacts& facts)
{
    return Fill(facts.applicationVersion, [] {
        core::string version = GetInfoDictionaryValue("CFBundleShortVersionString");
        return version.empty() ? GetInfoDictionaryValue("CFBundleVersion") : version;
    });
}

int32_t InstallModeFromProfileText(const char* text, size_t size)
{
    if (text == nullptr)
        return kInstallModeStore;
    // The property list sits inside a signed envelope: take "<plist" up to the next "</plist>".
    std::string whole(text, size);
    size_t start = whole.find("<plist");
    if (start == std::string::npos || start == 0)
        return kInstallModeStore;
    size_t end = whole.find("</plist>", start);
    if (end == std::string::npos)
        return kInstallModeStore;
    end += strlen("</plist>");
    PropertyListValue profile;
    if (!ParsePropertyList(whole.data() + start, end - start, profile) || profile.type != PropertyListValue::kDictionary)
        return kInstallModeStore;
    const PropertyListValue* all = profile.Find("ProvisionsAllDevices");
    if (all != nullptr && all->IsTrue())
        return kInstallModeEnterprise;
    const PropertyListValue* devices = profile.Find("ProvisionedDevices");
    if (devices != nullptr && devices->type == PropertyListValue::kArray && !devices->items.empty())
    {
        const PropertyListValue* entitlements = profile.Find("Entitlements");
        const PropertyListValue* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
        return taskAllow != nullptr && taskAllow->IsTrue() ? kInstallModeDevelopment : kInstallModeAdHoc;
    }
    return kInstallModeStore;
}

int32_t ReadInstallMode()
{
    const char* bundle = ShellBundlePath();
    if (bundle == nullptr)
        return kInstallModeStore;
    std::string path = std::string(bundle) + "/embedded.mobileprovision";
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kInstallModeStore;
    std::string text;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? kInstallModeStore : InstallModeFromProfileText(text.data(), text.size());
}

int32_t GetInstallMode(ApplicationFacts& facts)
{
    // Read once per process, whichever record asks first.
    static int32_t s_Mode = 0;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Mode = ReadInstallMode(); });
    if (facts.installMode == 0)
        facts.installMode = s_Mode;
    return facts.installMode;
}

const char* GetInstallerName(ApplicationFacts& facts)
{
    if (facts.installerName.empty() && GetInstallMode(facts) == kInstallModeStore)
        facts.installerName = "Apple Store";
    return facts.installerName.c_str();
}

int32_t IsDeviceJailbroken(ApplicationFacts& facts)
{
    if (facts.sandboxProbe != 0)
        return facts.sandboxProbe;
    bool opened = Exists("/private/var/lib/apt/");
    if (!opened)
    {
        if (FILE* shell = fopen("/bin/bash", "r"))
        {
            fclose(shell);
            opened = true;
        }
    }
    facts.sandboxProbe = opened ? 1 : 2;
    return facts.sandboxProbe;
}

const char* GetLaunchStoryboardName()
{
    static const core::string* s_Name = [] {
        core::string name = GetInfoDictionaryValue("UILaunchStoryboardName");
        return name.empty() ? nullptr : new core::string(name);
    }();
    return s_Name != nullptr ? s_Name->c_str() : nullptr;
}

core::string GetExecutablePath()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return core::string();
    return core::string(path, static_cast<size_t>(length));
}

void GetLoadedImagePaths(dynamic_array<core::string>& paths)
{
    paths.clear();
    struct Context
    {
        dynamic_array<core::string>* paths;
        core::string executable;
    } context{&paths, GetExecutablePath()};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            Context& context = *static_cast<Context*>(data);
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && context.executable != info->dlpi_name)
                context.paths->push_back(core::string(info->dlpi_name));
            return 0;
        },
        &context);
}

int32_t ReachabilityFromFlags(bool haveFlags, uint32_t flags)
{
    if (!haveFlags || (flags & kReachabilityReachable) == 0)
        return 0;
    if ((flags & kReachabilityConnectionRequired) != 0 && (flags & kReachabilityIsWWAN) == 0)
        return 0;
    return (flags & kReachabilityIsWWAN) != 0 ? 1 : 2;
}

int32_t GetInternetReachability()
{
    // An interface that is up and running with an IPv4 address, other than loopback, can reach
    // the network; when only mobile-broadband interfaces do, the route is cellular.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return ReachabilityFromFlags(false, 0);
    bool local = false, cellular = false;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_RUNNING) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        if (strncmp(entry->ifa_name, "wwan", 4) == 0)
            cellular = true;
        else
            local = true;
    }
    freeifaddrs(list);
    uint32_t flags = (local || cellular) ? static_cast<uint32_t>(kReachabilityReachable) : 0u;
    if (cellular && !local)
        flags |= kReachabilityIsWWAN;
    return ReachabilityFromFlags(true, flags);
}
