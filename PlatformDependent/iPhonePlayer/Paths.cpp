#include "PlatformDependent/iPhonePlayer/Paths.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/xattr.h>
#include <unistd.h>

#include "PlatformDependent/iPhonePlayer/DeviceFacts.h"

namespace
{
// Linux keeps user attributes in the "user." namespace.
const char kBackupAttribute[] = "user.com.apple.MobileBackup";

constexpr unsigned kFileFlagExcludeFromBackup = 1;
constexpr unsigned kFileFlagDontBackup = 8;

struct Folder
{
    std::once_flag once;
    char path[PATH_MAX];
    bool found = false;
};

}

bool ShellUserFolder(char* out, size_t size, const char* variable, const char* fallback, const char* suffix)
{
    const char* base = getenv(variable);
    if (base != nullptr && base[0] == '/')
        return snprintf(out, size, "%s/davor%s", base, suffix) < static_cast<int>(size);
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return false;
    return snprintf(out, size, "%s/%s/davor%s", home, fallback, suffix) < static_cast<int>(size);
}

namespace
{

const char* Cached(Folder& folder, bool (*compute)(char*, size_t))
{
    std::call_once(folder.once, [&] { folder.found = compute(folder.path, sizeof(folder.path)); });
    return folder.found ? folder.path : nullptr;
}

const char* const kDefaultFallbacks[] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort", nullptr,
};
constexpr size_t kFallbackCount = sizeof(kDefaultFallbacks) / sizeof(kDefaultFallbacks[0]);
const char* const kKoreanFirst[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
const char* const kChineseFirst[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};

struct FallbackList
{
    const char* names[kFallbackCount];
};

FallbackList MakeFallbackList(const char* language)
{
    FallbackList list;
    memcpy(list.names, kDefaultFallbacks, sizeof(list.names));
    const char* const* first = nullptr;
    if (language != nullptr && strncmp(language, "ko", 2) == 0)
        first = kKoreanFirst;
    else if (language != nullptr && strncmp(language, "zh", 2) == 0)
        first = kChineseFirst;
    if (first != nullptr)
        memcpy(list.names, first, sizeof(kKoreanFirst));
    return list;
}
} // namespace

const char* ShellBundlePath()
{
    static Folder s_Folder;
    return Cached(s_Folder, [](char* out, size_t size) {
        ssize_t length = readlink("/proc/self/exe", out, size - 1);
        if (length <= 0)
            return false;
        out[length] = '\0';
        char* slash = strrchr(out, '/');
        if (slash == nullptr)
            return false;
        *(slash == out ? slash + 1 : slash) = '\0';
        return true;
    });
}

const char* ShellDocumentsPath()
{
    static Folder s_Folder;
    return Cached(s_Folder, [](char* out, size_t size) { return ShellUserFolder(out, size, "XDG_DATA_HOME", ".local/share", "/Documents"); });
}

const char* ShellLibraryPath()
{
    static Folder s_Folder;
    return Cached(s_Folder, [](char* out, size_t size) { return ShellUserFolder(out, size, "XDG_DATA_HOME", ".local/share", "/Library"); });
}

const char* ShellCachesPath()
{
    static Folder s_Folder;
    return Cached(s_Folder, [](char* out, size_t size) { return ShellUserFolder(out, size, "XDG_CACHE_HOME", ".cache", ""); });
}

bool ShellSetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char value = 1;
        return setxattr(path, kBackupAttribute, &value, 1, 0) == 0;
    }
    return removexattr(path, kBackupAttribute) == 0;
}

bool ApplyBackupFlag(const char* path, unsigned mask, unsigned flags)
{
    const unsigned backupFlags = kFileFlagExcludeFromBackup | kFileFlagDontBackup;
    if ((mask & backupFlags) == 0)
        return true;
    if ((mask & kFileFlagDontBackup) == 0 && (flags & backupFlags) == 0)
        return true;
    return ShellSetExcludedFromBackup(path, (flags & backupFlags) != 0);
}

const char* const* ShellFontFallbackListFor(const char* language)
{
    // Three possible orders, each made once.
    static const FallbackList s_Default = MakeFallbackList(nullptr);
    static const FallbackList s_Korean = MakeFallbackList("ko");
    static const FallbackList s_Chinese = MakeFallbackList("zh");
    if (language != nullptr && strncmp(language, "ko", 2) == 0)
        return s_Korean.names;
    if (language != nullptr && strncmp(language, "zh", 2) == 0)
        return s_Chinese.names;
    return s_Default.names;
}

const char* const* GetSystemFontFallbacks()
{
    static const char* const* s_List = ShellFontFallbackListFor(ShellPreferredLanguage());
    return s_List;
}
