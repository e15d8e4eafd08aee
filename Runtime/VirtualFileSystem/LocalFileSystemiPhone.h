// The local handler of the player: the POSIX handler with the application's folders and the
// backup exclusion taken from the platform shell.
#pragma once

#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // Values 1 and 8 decide whether the file is kept out of backups.
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;

    // The bundle folder, which is also the application folder and holds the data folder.
    core::string GetApplicationPath() const override;
    core::string GetApplicationFolder() const override;
    core::string GetApplicationContentsPath() const override;
    core::string GetCachesFolder() const override;
    core::string GetLibraryFolder() const override;
};
