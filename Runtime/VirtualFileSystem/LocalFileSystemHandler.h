// The handler of the machine's own files, with the application's folders on top of the
// handler interface.
#pragma once

#include <cstdint>

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() const = 0;
    virtual core::string GetApplicationFolder() const = 0;
    virtual core::string GetManagedFolder() const = 0;
    virtual core::string GetDataFolder() const = 0;
    virtual core::string GetApplicationContentsPath() const = 0;
    virtual core::string GetCachesFolder() const = 0;
    virtual core::string GetLibraryFolder() const = 0;
    virtual core::string GetUserConfigFolder() const = 0;
    virtual core::string GetExtraFolder() const = 0;
    virtual core::string GetLastErrorMessage() const = 0;
    virtual int64_t GetExtraValue() const = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) const = 0;
};
