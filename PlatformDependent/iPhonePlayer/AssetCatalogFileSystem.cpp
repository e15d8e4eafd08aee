#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

#include <cstring>

#include "Platform/UIKit/DataAsset.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct DataAssetFile
{
    DataAsset* asset;
    uint64_t length;
    uint64_t position;
};

DataAssetFile* OpenState(FileEntryData& entry)
{
    return static_cast<DataAssetFile*>(entry.GetFileData());
}

bool DataAssetRead(DataAssetFile* state, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (state == nullptr || state->asset == nullptr)
        return false;
    uint64_t count = 0;
    if (position <= state->length)
        count = size <= state->length - position ? size : state->length - position;
    if (count > 0)
        state->asset->GetBytes(buffer, position, count);
    if (bytesRead != nullptr)
        *bytesRead = count;
    state->position = position + count;
    return true;
}
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* root)
    : m_Root(root)
{
}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

const char* AssetCatalogFileSystemHandler::StripCatalogRoot(const char* path) const
{
    const char* root = m_Root.c_str();
    while (*path != '\0' && *root != '\0' && *path == *root)
    {
        ++path;
        ++root;
    }
    while (*path == '/')
        ++path;
    return path;
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    if (mode != kReadPermission)
        return false;
    DataAsset* asset = DataAsset::Open(StripCatalogRoot(entry.GetPath()));
    if (asset == nullptr)
        return false;
    DataAssetFile* state = DAVOR_NEW(DataAssetFile, kMemFile)();
    state->asset = asset;
    state->length = asset->Length();
    state->position = 0;
    entry.SetFileData(state);
    AttachEntry(entry);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
    uint64_t* bytesRead)
{
    return DataAssetRead(OpenState(entry), position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    DataAssetFile* state = OpenState(entry);
    if (state == nullptr)
        return false;
    return DataAssetRead(state, state->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    DataAssetFile* state = OpenState(entry);
    if (state == nullptr)
        return false;
    DataAsset::Release(state->asset);
    DAVOR_DELETE(state, kMemFile);
    entry.SetFileData(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, FileSeekOrigin origin)
{
    DataAssetFile* state = OpenState(entry);
    if (state == nullptr || state->asset == nullptr)
        return false;
    uint64_t position;
    switch (origin)
    {
        case kSeekBegin:
            position = static_cast<uint64_t>(offset);
            break;
        case kSeekCurrent:
            position = state->position + static_cast<uint64_t>(offset);
            break;
        case kSeekEnd:
            // The offset counts back from the end.
            position = state->length - static_cast<uint64_t>(offset);
            break;
        default:
            // An origin the file system does not know is refused rather than taken as position 0.
            return false;
    }
    if (position > state->length)
        return false;
    state->position = position;
    return true;
}

int64_t AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    DataAssetFile* state = OpenState(entry);
    return state != nullptr ? static_cast<int64_t>(state->position) : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntryData&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    if (DataAssetFile* state = OpenState(entry))
        return state->length;
    DataAsset* asset = DataAsset::Open(StripCatalogRoot(entry.GetPath()));
    uint64_t length = asset != nullptr ? asset->Length() : 0;
    DataAsset::Release(asset);
    return length;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path) const
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path) const
{
    return AppendPathName(m_Root, path);
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path) const
{
    return HandlesPath(path);
}

void AssetCatalogFileSystemHandler::AttachEntry(FileEntryData& entry)
{
    entry.SetHandler(this);
    entry.SetAccessorHandler(this);
}

bool AssetCatalogFileSystemHandler::GetFileLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&)
{
    // Asset bytes are copied out of the catalog; there is no real file to point a reader at.
    return false;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    DataAsset* asset = DataAsset::Open(StripCatalogRoot(entry.GetPath()));
    DataAsset::Release(asset);
    return asset != nullptr;
}
