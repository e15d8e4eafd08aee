#include "Runtime/VirtualFileSystem/LocalFileSystemiPhone.h"

#include "PlatformDependent/iPhonePlayer/Paths.h"

namespace
{
core::string OrEmpty(const char* text)
{
    return core::string(text != nullptr ? text : "");
}
}

bool LocalFileSystemiPhone::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    if (!ApplyBackupFlag(entry.GetPath(), mask, flags))
    {
        entry.SetLastError(Exists(entry) ? kFileSystemErrorFailed : kFileSystemErrorNotFound);
        return false;
    }
    return true;
}

core::string LocalFileSystemiPhone::GetApplicationPath() const
{
    return OrEmpty(ShellBundlePath());
}

core::string LocalFileSystemiPhone::GetApplicationFolder() const
{
    return GetApplicationPath();
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath() const
{
    return GetApplicationPath();
}

core::string LocalFileSystemiPhone::GetCachesFolder() const
{
    return OrEmpty(ShellCachesPath());
}

core::string LocalFileSystemiPhone::GetLibraryFolder() const
{
    return OrEmpty(ShellLibraryPath());
}
