#include "Platform/UIKit/DataAsset.h"

#include <cstdio>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex s_FolderMutex;
std::string s_Folder;

std::string DefaultCatalogFolder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "DataAssets";
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    if (slash != nullptr)
        *slash = '\0';
    return std::string(path) + "/DataAssets";
}

bool StaysInsideCatalog(const char* name)
{
    if (name[0] == '\0' || name[0] == '/')
        return false;
    for (const char* component = name; *component != '\0';)
    {
        const char* end = strchr(component, '/');
        size_t length = end != nullptr ? static_cast<size_t>(end - component) : strlen(component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (end == nullptr)
            break;
        component = end + 1;
    }
    return true;
}
} // namespace

void SetDataAssetCatalogFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(s_FolderMutex);
    s_Folder = folder != nullptr ? folder : "";
}

std::string GetDataAssetCatalogFolder()
{
    std::lock_guard<std::mutex> lock(s_FolderMutex);
    if (s_Folder.empty())
        s_Folder = DefaultCatalogFolder();
    return s_Folder;
}

DataAsset* DataAsset::Open(const char* name)
{
    if (name == nullptr || !StaysInsideCatalog(name))
        return nullptr;
    std::string path = GetDataAssetCatalogFolder() + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    DataAsset* asset = new DataAsset();
    bool readable = fseek(file, 0, SEEK_END) == 0;
    long size = readable ? ftell(file) : -1;
    readable = readable && size >= 0 && fseek(file, 0, SEEK_SET) == 0;
    if (readable)
    {
        asset->m_Data.resize(static_cast<size_t>(size));
        readable = size == 0 || fread(asset->m_Data.data(), 1, asset->m_Data.size(), file) == asset->m_Data.size();
    }
    fclose(file);
    if (!readable)
    {
        // A file that cannot be read whole is no asset.
        delete asset;
        return nullptr;
    }
    return asset;
}

void DataAsset::Release(DataAsset* asset)
{
    delete asset;
}

void DataAsset::GetBytes(void* buffer, uint64_t position, uint64_t count) const
{
    memcpy(buffer, m_Data.data() + position, count);
}
