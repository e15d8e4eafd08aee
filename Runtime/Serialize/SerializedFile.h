// SerializedFile: the container of persistent objects on disk. Opening one reads the 20-byte
// header and the metadata block (stored classes with their type trees, the object table sorted
// by path ID, script references and external files) into memory; object bytes stay in the file
// and are served through the block cache. Files may sit at an offset inside a larger host file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class CacheReaderBase;
class ResourceImage;
class TypeTree;
struct TypeRecord;

// One stored class of a file. The type tree is owned by the file.
struct FileTypeEntry
{
    const TypeRecord* m_Type = nullptr;
    uint32_t m_ScriptID[4] = {0, 0, 0, 0};
    uint32_t m_TypeHash[4] = {0, 0, 0, 0};
    uint8_t m_IsStripped = 0;
    uint8_t m_Comparable = 1;
    int16_t m_ScriptTypeIndex = -1;
    TypeTree* m_TypeTree = nullptr;
    int32_t m_EqualState = -1; // -1 not compared, 0 same as the live layout, 1 different

    int32_t GetClassID() const;
};

struct ObjectTableEntry
{
    int64_t pathID;
    uint32_t byteStart; // absolute: the data offset is already added
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct ScriptTypeReference
{
    int32_t localSerializedFileIndex; // 0 this file, n external entry n
    int64_t localIdentifierInFile;
};

struct ExternalReference
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

enum SerializedFileResult
{
    kSerializedFileOK = 0,
    kSerializedFileInvalid = -1,
    kSerializedFileNewerVersion = 1,
    kSerializedFileTooLarge = 2,
};

// Header options word bits.
enum
{
    kSerializedFileAlwaysSet = 0x100,
    kSerializedFileSwapEndianess = 0x200,
    kSerializedFileSkipVersionCheck = 0x01000000,
};

class SerializedFile
{
public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kCurrentVersion = 17;
    static constexpr int32_t kTargetPlatform = 9;
    static constexpr const char* kEngineVersion = "2018.4.15v1";
    static constexpr uint64_t kMaxHostFileSize = 4294967295ull;

    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path through the block cache and reads its header and metadata. size -1
    // means "up to the end of the host file". Resource images (may be null) pass to the file.
    int InitializeRead(const char* path, ResourceImage* resourceImages[3], size_t cacheBlockSize, bool prefetch,
                       uint32_t options, uint64_t startOffset = 0, int64_t size = -1);
    // The same over a cache reader the file takes ownership of (memory, archives, streams).
    int InitializeRead(CacheReaderBase* reader, ResourceImage* resourceImages[3], uint32_t options,
                       uint64_t startOffset = 0, int64_t size = -1);

    int ReadHeader();
    bool ReadMetadata(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd);
    bool ReadMetadataSwapped(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd);
    static void ReportInitResult(const char* path, uint64_t hostFileSize, int result);

    int32_t FindOrAddType(const TypeRecord* type, uint8_t stripped, int16_t scriptTypeIndex, int32_t templateIndex);
    void ApplyClassRenames();
    // Sets the entry's comparison state against a live tree (null when the class has none).
    void CompareTypeTrees(uint32_t typeIndex, const TypeTree* liveTree);

    void Retain();
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // The row of the path ID, or null.
    const ObjectTableEntry* FindObject(int64_t pathID) const;
    // Copies an object's bytes out of the file; false when they cannot be read.
    bool ReadObjectBytes(const ObjectTableEntry& entry, dynamic_array<uint8_t>& out) const;

    const dynamic_array<FileTypeEntry>& GetTypes() const { return m_Types; }
    FileTypeEntry& GetType(uint32_t index) { return m_Types[index]; }
    const dynamic_array<ObjectTableEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_Externals.size(); }
    const ExternalReference& GetExternal(size_t index) const { return *m_Externals[index]; }
    ExternalReference& AddExternal();

    bool IsSwapped() const { return m_SwapEndianess; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    int GetVersion() const { return m_Version; }
    uint32_t GetOptions() const { return m_Options; }
    uint64_t GetStartOffset() const { return m_StartOffset; }
    uint64_t GetAvailableSize() const { return m_AvailableSize; }
    CacheReaderBase* GetCacheReader() const { return m_Reader; }
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index]; }
    MemLabelId GetObjectMemLabel() const { return m_ObjectLabel; }
    void SetObjectMemLabel(MemLabelId label) { m_ObjectLabel = label; }
    bool IsLoadedFromStream() const { return m_LoadedFromStream; }
    void SetLoadedFromStream(bool value) { m_LoadedFromStream = value; }
    const core::string& GetPath() const { return m_Path; }

private:
    ~SerializedFile();
    template <bool kSwap>
    bool ReadMetadataImpl(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd);
    template <bool kSwap>
    bool ReadType(FileTypeEntry& entry, int version, bool hasTypeTrees, const uint8_t*& cursor, const uint8_t* end, int32_t& classIDOut);
    bool ExtractOldScript(const FileTypeEntry& entry, uint64_t objectPosition, int32_t& fileID, int64_t& pathID);

    MemLabelId m_Label;
    MemLabelId m_ObjectLabel;
    dynamic_array<FileTypeEntry> m_Types;
    dynamic_array<ObjectTableEntry> m_Objects;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    dynamic_array<ExternalReference*> m_Externals;
    core::string m_Path;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    uint64_t m_StartOffset = 0;
    uint64_t m_AvailableSize = 0;
    uint32_t m_Options = 0;
    int32_t m_TargetPlatform = 0;
    int m_Version = 0;
    bool m_SwapEndianess = false;
    bool m_HasTypeTrees = false;
    bool m_LoadedFromStream = false;
    int32_t m_RefCount = 1;
};
