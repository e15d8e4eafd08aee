// Application facts and small system requests for the engine: identity and version from the
// bundle's Info.plist, how the application was installed (from its embedded provisioning
// profile), the sandbox probe, the executable and loaded images, and network reachability.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// Cached facts, owned by analytics; each field is filled on first use. Empty texts and 0 mean
// "not read yet".
struct ApplicationFacts
{
    core::string bundleIdentifier;
    core::string bundleVersion;
    core::string applicationVersion;
    core::string installerName;
    int32_t installMode = 0;
    int32_t sandboxProbe = 0;
};

enum InstallMode
{
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

const char* GetApplicationIdentifier(ApplicationFacts& facts);
const char* GetBundleVersion(ApplicationFacts& facts);
const char* GetApplicationVersion(ApplicationFacts& facts);
int32_t GetInstallMode(ApplicationFacts& facts);
const char* GetInstallerName(ApplicationFacts& facts);
// 1 when the device looks opened up (a package manager's folder, a readable shell), else 2.
int32_t IsDeviceJailbroken(ApplicationFacts& facts);

// The install mode an embedded profile's text gives (1 without a usable profile).
int32_t InstallModeFromProfileText(const char* text, size_t size);
// Reads "<bundle>/embedded.mobileprovision"; 1 when there is none.
int32_t ReadInstallMode();

// Info.plist values of the bundle; empty when absent.
core::string GetInfoDictionaryValue(const char* key);
const char* GetLaunchStoryboardName();

core::string GetExecutablePath();
// Paths of every image loaded into the process except the executable itself, in load order.
void GetLoadedImagePaths(dynamic_array<core::string>& paths);

// 0 not reachable, 1 through a cellular network, 2 through a local network.
enum ReachabilityFlags : uint32_t
{
    kReachabilityReachable = 2,
    kReachabilityConnectionRequired = 4,
    kReachabilityIsWWAN = 0x40000,
};
int32_t ReachabilityFromFlags(bool haveFlags, uint32_t flags);
int32_t GetInternetReachability();
