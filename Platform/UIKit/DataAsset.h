// Data assets of the application's asset catalog: named byte blobs shipped with the application.
// On Linux the catalog is a folder ("DataAssets" next to the executable unless set otherwise);
// an asset's name is its path inside that folder, and its bytes are read whole when it is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DataAsset
{
public:
    // The asset of that name, or null when the catalog has no such asset. Names that would leave
    // the catalog folder (absolute, or with a ".." component) name no asset.
    static DataAsset* Open(const char* name);
    // Releases an asset from Open; null is ignored.
    static void Release(DataAsset* asset);

    const uint8_t* Bytes() const { return m_Data.data(); }
    uint64_t Length() const { return m_Data.size(); }
    // Copies `count` bytes from `position`; the caller keeps the range inside the data.
    void GetBytes(void* buffer, uint64_t position, uint64_t count) const;

private:
    DataAsset() = default;
    std::vector<uint8_t> m_Data;
};

// The folder holding the catalog's assets; an empty text returns to the default folder.
void SetDataAssetCatalogFolder(const char* folder);
std::string GetDataAssetCatalogFolder();
