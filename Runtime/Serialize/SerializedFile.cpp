#include "Runtime/Serialize/SerializedFile.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int32_t kClassIDMonoBehaviour = 114;
constexpr int32_t kClassIDTerrain = 218;
constexpr int32_t kClassIDScriptOnlyType = 2089858483;
constexpr int64_t kDefaultTerrainScriptPathID = 12000;
const char* const kDefaultResourcesPath = "library/davor default resources";

template <class T>
T ByteSwap(T value)
{
    T result;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(&value);
    uint8_t* out = reinterpret_cast<uint8_t*>(&result);
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = in[sizeof(T) - 1 - i];
    return result;
}

uint32_t FromBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads the metadata block; any read past its end fails the whole parse.
template <bool kSwap>
struct MetadataCursor
{
    const uint8_t* begin;
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    template <class T>
    bool Read(T& out)
    {
        if (!ok || static_cast<size_t>(end - p) < sizeof(T))
            return ok = false;
        memcpy(&out, p, sizeof(T));
        if constexpr (kSwap && sizeof(T) > 1)
            out = ByteSwap(out);
        p += sizeof(T);
        return true;
    }
    bool ReadHash(uint32_t (&words)[4])
    {
        for (uint32_t& w : words)
            Read(w);
        return ok;
    }
    // A NUL-terminated text; null when the block ends first.
    const char* ReadText()
    {
        if (!ok)
            return nullptr;
        const void* nul = memchr(p, 0, end - p);
        if (nul == nullptr)
        {
            ok = false;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(p);
        p = static_cast<const uint8_t*>(nul) + 1;
        return text;
    }
    void Align()
    {
        size_t offset = p - begin;
        size_t padded = (offset + 3) & ~size_t(3);
        if (padded > size_t(end - begin))
            ok = false;
        else
            p = begin + padded;
    }
    bool ReadPathID(int version, int64_t& out)
    {
        if (version < 14)
        {
            int32_t narrow = 0;
            Read(narrow);
            out = narrow;
            return ok;
        }
        Align();
        return Read(out);
    }
};

// Registered classes first; an unknown ClassID gets the registry's placeholder record; -1 is
// no class at all.
const TypeRecord* LookupClass(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    const TypeRecord* type = TypeRegistry::FindTypeByClassID(classID);
    return type != nullptr ? type : TypeRegistry::FindTypeOrPlaceholder(classID);
}

bool IsZeroHash(const uint32_t (&hash)[4])
{
    return (hash[0] | hash[1] | hash[2] | hash[3]) == 0;
}
} // namespace

int32_t FileTypeEntry::GetClassID() const
{
    return m_Type != nullptr ? m_Type->GetClassID() : -1;
}

SerializedFile::SerializedFile(MemLabelId label)
    : m_Label(label)
    , m_ObjectLabel(label)
    , m_Types(label)
    , m_Objects(label)
    , m_ScriptTypes(label)
    , m_Externals(label)
{
}

SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        DAVOR_DELETE(m_Reader, m_Label);
    for (ResourceImage*& image : m_ResourceImages)
    {
        if (image != nullptr)
            DAVOR_DELETE(image, kMemFile);
        image = nullptr;
    }
    for (ExternalReference* external : m_Externals)
        DAVOR_DELETE(external, m_Label);
    for (FileTypeEntry& entry : m_Types)
    {
        if (entry.m_TypeTree != nullptr)
            DAVOR_DELETE(entry.m_TypeTree, kMemTypeTree);
    }
}

void SerializedFile::Retain()
{
    AtomicIncrement(&m_RefCount);
}

void SerializedFile::Release()
{
    AtomicMemoryBarrier();
    if (AtomicDecrement(&m_RefCount) == 0)
    {
        MemLabelId label = m_Label;
        this->~SerializedFile();
        DAVOR_FREE(label, this);
    }
}

ExternalReference& SerializedFile::AddExternal()
{
    ExternalReference* external = DAVOR_NEW(ExternalReference, m_Label)();
    m_Externals.push_back(external);
    return *external;
}

int SerializedFile::InitializeRead(const char* path, ResourceImage* resourceImages[3], size_t cacheBlockSize, bool prefetch,
                                   uint32_t options, uint64_t startOffset, int64_t size)
{
    CacheReaderBase* reader = DAVOR_NEW(FileCacherRead, m_Label)(m_Label, path, cacheBlockSize, prefetch);
    m_Path = path;
    return InitializeRead(reader, resourceImages, options, startOffset, size);
}

int SerializedFile::InitializeRead(CacheReaderBase* reader, ResourceImage* resourceImages[3], uint32_t options,
                                   uint64_t startOffset, int64_t size)
{
    m_Reader = reader;
    if (m_Path.empty())
        m_Path = reader->GetName();
    uint64_t hostSize = reader->GetLength();
    m_StartOffset = startOffset;
    // The available size counts from the start offset, so a file inside a host is bounded by its
    // own region rather than by the host's end.
    m_AvailableSize = size < 0 ? hostSize - (startOffset < hostSize ? startOffset : hostSize) : static_cast<uint64_t>(size);
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = resourceImages != nullptr ? resourceImages[i] : nullptr;
    m_Options = options | kSerializedFileAlwaysSet;
    m_SwapEndianess = (options & kSerializedFileSwapEndianess) != 0;

    int result = hostSize >= kMaxHostFileSize ? kSerializedFileTooLarge : ReadHeader();
    if (result != kSerializedFileOK)
        ReportInitResult(m_Path.c_str(), hostSize, result);
    return result;
}

void SerializedFile::ReportInitResult(const char* path, uint64_t hostFileSize, int result)
{
    switch (result)
    {
        case kSerializedFileInvalid:
            ErrorString(FormatString("Unknown error occurred while loading '%s'.", path));
            break;
        case kSerializedFileNewerVersion:
            ErrorString(FormatString("Failed to load '%s' because it was serialized with a newer version of Davor. (Has a higher SerializedFile version)", path));
            break;
        case kSerializedFileTooLarge:
            ErrorString(FormatString("Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized files over %s (%llu bytes) cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
                                     FormatBytes(static_cast<int64_t>(hostFileSize)).c_str(), static_cast<unsigned long long>(hostFileSize), path,
                                     FormatBytes(static_cast<int64_t>(kMaxHostFileSize)).c_str(), static_cast<unsigned long long>(kMaxHostFileSize)));
            break;
        default:
            break;
    }
}

int SerializedFile::ReadHeader()
{
    if (m_AvailableSize < kHeaderSize)
        return kSerializedFileInvalid;
    uint8_t header[kHeaderSize];
    if (m_StartOffset > SIZE_MAX - kHeaderSize || !m_Reader->ReadUncached(header, static_cast<size_t>(m_StartOffset), kHeaderSize))
        return kSerializedFileInvalid;
    uint32_t metadataSize = FromBigEndian(header + 0);
    uint32_t fileSize = FromBigEndian(header + 4);
    uint32_t version = FromBigEndian(header + 8);
    uint32_t dataOffset = FromBigEndian(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return kSerializedFileInvalid;
    if (version > kCurrentVersion)
        return kSerializedFileNewerVersion;

    // Sums in 64 bits: a file size near the 32-bit limit must not wrap past the available bytes.
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint32_t dataEnd;
    uint8_t byteOrder;
    if (version >= 9)
    {
        if (dataOffset > fileSize || fileSize > m_AvailableSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return kSerializedFileInvalid;
        byteOrder = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileSize > m_AvailableSize)
            return kSerializedFileInvalid;
        uint64_t byteOrderPosition = m_StartOffset + (fileSize - metadataSize);
        if (!m_Reader->ReadUncached(&byteOrder, static_cast<size_t>(byteOrderPosition), 1))
            return kSerializedFileInvalid;
        metadataStart = uint64_t(fileSize - metadataSize) + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    if (byteOrder > 1)
        return kSerializedFileInvalid;
    m_SwapEndianess = byteOrder == 1;
    m_Version = static_cast<int>(version);

    uint8_t* block = static_cast<uint8_t*>(DAVOR_MALLOC(kMemSerialization, metadataLength != 0 ? metadataLength : 1));
    bool ok = m_Reader->ReadUncached(block, static_cast<size_t>(m_StartOffset + metadataStart), static_cast<size_t>(metadataLength));
    if (ok)
    {
        ok = m_SwapEndianess ? ReadMetadataSwapped(m_Version, dataOffset, block, metadataLength, dataEnd)
                             : ReadMetadata(m_Version, dataOffset, block, metadataLength, dataEnd);
    }
    DAVOR_FREE(kMemSerialization, block);
    if (!ok)
        return kSerializedFileInvalid;
    ApplyClassRenames();
    return kSerializedFileOK;
}

bool SerializedFile::ReadMetadata(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd)
{
    return ReadMetadataImpl<false>(version, dataOffset, block, length, dataEnd);
}

bool SerializedFile::ReadMetadataSwapped(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd)
{
    return ReadMetadataImpl<true>(version, dataOffset, block, length, dataEnd);
}

template <bool kSwap>
bool SerializedFile::ReadType(FileTypeEntry& entry, int version, bool hasTypeTrees, const uint8_t*& position, const uint8_t* end, int32_t& classIDOut)
{
    MetadataCursor<kSwap> cursor{position, position, end};
    int32_t classID = 0;
    if (!cursor.Read(classID))
        return false;
    classIDOut = classID;
    if (version < 16 && classID < 0)
        classID = -1;
    if (version >= 16)
        cursor.Read(entry.m_IsStripped);
    if (version >= 17)
        cursor.Read(entry.m_ScriptTypeIndex);
    bool hasScriptID = false;
    if (version >= 13)
    {
        hasScriptID = classID == -1 || classID == kClassIDMonoBehaviour || entry.m_ScriptTypeIndex >= 0;
        if (hasScriptID)
            cursor.ReadHash(entry.m_ScriptID);
        cursor.ReadHash(entry.m_TypeHash);
    }
    if (!cursor.ok)
        return false;
    entry.m_Type = LookupClass(classID);
    // Without a script ID the stored layout is the only description of such objects.
    if (version >= 13 && classID == kClassIDScriptOnlyType && !hasScriptID)
        entry.m_EqualState = 1;
    position = cursor.p;
    if (hasTypeTrees)
    {
        TypeTree* tree = DAVOR_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        if (!TypeTree::ReadFromFile(*tree, position, end, version, kSwap))
        {
            DAVOR_DELETE(tree, kMemTypeTree);
            return false;
        }
        entry.m_TypeTree = tree;
    }
    return true;
}

bool SerializedFile::ExtractOldScript(const FileTypeEntry& entry, uint64_t objectPosition, int32_t& fileID, int64_t& pathID)
{
    if (entry.m_TypeTree == nullptr)
        return false;
    TypeTreeIterator root = entry.m_TypeTree->Root();
    uint64_t offset = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const TypeTreeNode& node = child.GetNode();
        if (strcmp(child.Name(), "m_Script") == 0)
        {
            int32_t words[2];
            uint64_t position = objectPosition + offset;
            if (position + sizeof(words) > m_StartOffset + m_AvailableSize ||
                !m_Reader->ReadUncached(words, static_cast<size_t>(position), sizeof(words)))
                return false;
            if (m_SwapEndianess)
            {
                words[0] = ByteSwap(words[0]);
                words[1] = ByteSwap(words[1]);
            }
            fileID = words[0];
            pathID = words[1];
            return true;
        }
        if (node.m_ByteSize == -1)
            return false;
        offset += static_cast<uint32_t>(node.m_ByteSize);
        if ((node.m_MetaFlag & 0x4000) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

template <bool kSwap>
bool SerializedFile::ReadMetadataImpl(int version, uint32_t dataOffset, const uint8_t* block, size_t length, uint32_t dataEnd)
{
    MetadataCursor<kSwap> cursor{block, block, block + length};
    const char* engineVersion = "";
    if (version >= 7)
    {
        engineVersion = cursor.ReadText();
        if (engineVersion == nullptr)
            return false;
    }
    if (version >= 8)
    {
        if (!cursor.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kTargetPlatform)
        {
            ErrorString(FormatString("The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: %d\n", m_TargetPlatform));
            return false;
        }
    }
    uint8_t typeTreeFlag = 1;
    if (version >= 13 && !cursor.Read(typeTreeFlag))
        return false;
    m_HasTypeTrees = typeTreeFlag != 0;

    int32_t typeCount = 0;
    if (!cursor.Read(typeCount))
        return false;
    if (version <= 15 && typeCount <= 0)
    {
        ErrorString("Unable to load type information from this file.");
        return false;
    }
    // Each entry takes at least its 4-byte class ID.
    if (typeCount < 0 || uint64_t(typeCount) * 4 > uint64_t(cursor.end - cursor.p))
        return false;
    m_Types.resize_initialized(typeCount);
    dynamic_array<uint8_t> seen(typeCount, version >= 17 ? uint8_t(1) : uint8_t(0), m_Label);
    // Before 16: class ID as read -> type index, a later duplicate replacing the earlier one.
    // Hashed: a crafted file may hold many thousand types and objects.
    core::hash_map<int32_t, int32_t> classIDMap(m_Label);
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t classID = 0;
        const uint8_t* position = cursor.p;
        if (!ReadType<kSwap>(m_Types[i], version, m_HasTypeTrees, position, cursor.end, classID))
            return false;
        cursor.p = position;
        if (version < 16)
            classIDMap[classID] = i;
    }

    if (version >= 7 && version <= 13)
    {
        int32_t widePathIDs = 0;
        cursor.Read(widePathIDs);
    }
    int32_t objectCount = 0;
    if (!cursor.Read(objectCount) || objectCount < 0 || uint64_t(objectCount) * 12 > uint64_t(cursor.end - cursor.p))
        return false;
    m_Objects.reserve(objectCount);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        ObjectTableEntry row;
        cursor.ReadPathID(version, row.pathID);
        cursor.Read(row.byteStart);
        cursor.Read(row.byteSize);
        cursor.Read(row.typeIndex);
        int16_t objectClassID = 0;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (version < 16)
            cursor.Read(objectClassID);
        if (version < 11)
        {
            uint16_t skipped = 0;
            cursor.Read(skipped);
        }
        if (version >= 11 && version <= 16)
            cursor.Read(scriptTypeIndex);
        if (version == 15 || version == 16)
            cursor.Read(stripped);
        if (!cursor.ok)
            return false;

        if (version < 16)
        {
            auto mapped = classIDMap.find(static_cast<int32_t>(row.typeIndex));
            row.typeIndex = mapped != classIDMap.end() ? static_cast<uint32_t>(mapped->second) : 0u;
            FileTypeEntry& entry = m_Types[row.typeIndex];
            if (entry.m_Type == nullptr || entry.m_Type->GetClassID() == -1)
            {
                entry.m_Type = LookupClass(objectClassID);
                entry.m_Comparable = 0;
            }
            else if (entry.m_Type->GetClassID() != objectClassID)
            {
                int32_t index = FindOrAddType(LookupClass(objectClassID), stripped, scriptTypeIndex, static_cast<int32_t>(row.typeIndex));
                m_Types[index].m_Comparable = 0;
                row.typeIndex = static_cast<uint32_t>(index);
                seen.resize_initialized(m_Types.size(), 0);
            }
        }
        else if (row.typeIndex >= m_Types.size())
        {
            return false;
        }

        if (version < 11 && m_Types[row.typeIndex].GetClassID() == kClassIDMonoBehaviour)
        {
            int32_t fileID = 0;
            int64_t pathID = 0;
            uint64_t objectPosition = m_StartOffset + dataOffset + row.byteStart;
            if (!ExtractOldScript(m_Types[row.typeIndex], objectPosition, fileID, pathID))
            {
                ErrorString("Script extraction failure");
                return false;
            }
            size_t found = m_ScriptTypes.size();
            for (size_t k = 0; k < m_ScriptTypes.size(); ++k)
            {
                if (m_ScriptTypes[k].localSerializedFileIndex == fileID && m_ScriptTypes[k].localIdentifierInFile == pathID)
                {
                    found = k;
                    break;
                }
            }
            if (found == m_ScriptTypes.size())
            {
                if (found > 0x7FFF)
                    return false;
                m_ScriptTypes.push_back(ScriptTypeReference{fileID, pathID});
            }
            scriptTypeIndex = static_cast<int16_t>(found);
        }

        if (version <= 16)
        {
            FileTypeEntry& entry = m_Types[row.typeIndex];
            if (seen[row.typeIndex] == 0)
            {
                entry.m_IsStripped = stripped;
                entry.m_ScriptTypeIndex = scriptTypeIndex;
                seen[row.typeIndex] = 1;
            }
            if (m_Types[row.typeIndex].m_IsStripped != stripped)
            {
                ErrorString(FormatString("Invalid serialized file. File: \"%s\"", m_Path.c_str()));
                return false;
            }
            if (m_Types[row.typeIndex].m_ScriptTypeIndex != scriptTypeIndex)
            {
                const FileTypeEntry& current = m_Types[row.typeIndex];
                row.typeIndex = static_cast<uint32_t>(FindOrAddType(current.m_Type, current.m_IsStripped, scriptTypeIndex, static_cast<int32_t>(row.typeIndex)));
                seen.resize_initialized(m_Types.size(), 1);
            }
        }

        uint64_t start = uint64_t(dataOffset) + row.byteStart;
        if (start > 0xFFFFFFFFu || start + row.byteSize > 0xFFFFFFFFu || start + row.byteSize > dataEnd)
            return false;
        row.byteStart = static_cast<uint32_t>(start);
        m_Objects.push_back(row);
    }

    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kSerializedFileSkipVersionCheck) == 0)
    {
        const char* lineFeed = strchr(engineVersion, '\n');
        bool matches = lineFeed != nullptr ? strcmp(lineFeed + 1, "2") == 0 : strcmp(engineVersion, kEngineVersion) == 0;
        if (!matches)
        {
            ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.", m_Path.c_str(), kEngineVersion, engineVersion));
            return false;
        }
    }

    if (version >= 11)
    {
        int32_t scriptCount = 0;
        if (!cursor.Read(scriptCount) || scriptCount < 0 || uint64_t(scriptCount) * 8 > uint64_t(cursor.end - cursor.p))
            return false;
        // Old files may already hold references taken from the objects' data.
        m_ScriptTypes.reserve(m_ScriptTypes.size() + scriptCount);
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference{0, 0};
            cursor.Read(reference.localSerializedFileIndex);
            cursor.ReadPathID(version, reference.localIdentifierInFile);
            if (!cursor.ok)
                return false;
            m_ScriptTypes.push_back(reference);
        }
    }

    int32_t externalCount = 0;
    if (!cursor.Read(externalCount) || externalCount < 0 || uint64_t(externalCount) > uint64_t(cursor.end - cursor.p))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference& external = AddExternal();
        if (version >= 6)
            cursor.ReadText();
        if (version >= 5)
        {
            cursor.ReadHash(external.guid);
            cursor.Read(external.type);
        }
        const char* path = cursor.ReadText();
        if (path == nullptr)
            return false;
        external.pathName = path;
    }
    if (version >= 5 && cursor.ReadText() == nullptr)
        return false;
    if (!cursor.ok || cursor.p != cursor.end)
        return false;

    // Indexes from the file must stay inside the lists they name.
    for (const FileTypeEntry& entry : m_Types)
    {
        if (entry.m_ScriptTypeIndex < -1 || (entry.m_ScriptTypeIndex >= 0 && size_t(entry.m_ScriptTypeIndex) >= m_ScriptTypes.size()))
            return false;
    }
    for (const ScriptTypeReference& reference : m_ScriptTypes)
    {
        if (reference.localSerializedFileIndex < 0 || size_t(reference.localSerializedFileIndex) > m_Externals.size())
            return false;
    }
    return true;
}

int32_t SerializedFile::FindOrAddType(const TypeRecord* type, uint8_t stripped, int16_t scriptTypeIndex, int32_t templateIndex)
{
    int32_t classID = type != nullptr ? type->GetClassID() : -1;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const FileTypeEntry& entry = m_Types[i];
        if (entry.GetClassID() == classID && entry.m_IsStripped == stripped && entry.m_ScriptTypeIndex == scriptTypeIndex &&
            (templateIndex < 0 || m_Types[templateIndex].GetClassID() == classID))
            return static_cast<int32_t>(i);
    }
    FileTypeEntry added;
    added.m_Type = type;
    added.m_IsStripped = stripped;
    added.m_ScriptTypeIndex = scriptTypeIndex;
    if (templateIndex >= 0)
    {
        const FileTypeEntry& source = m_Types[templateIndex];
        if (!IsZeroHash(source.m_TypeHash))
        {
            if (source.m_TypeTree != nullptr)
                added.m_TypeTree = DAVOR_NEW(TypeTree, kMemTypeTree)(*source.m_TypeTree);
            memcpy(added.m_TypeHash, source.m_TypeHash, sizeof(added.m_TypeHash));
        }
    }
    m_Types.push_back(added);
    return static_cast<int32_t>(m_Types.size() - 1);
}

void SerializedFile::ApplyClassRenames()
{
    for (ObjectTableEntry& row : m_Objects)
    {
        const FileTypeEntry& entry = m_Types[row.typeIndex];
        if (entry.m_Type == nullptr || entry.m_Type->HasAttribute(ManagedObjectHostAttribute))
        {
            if (entry.m_ScriptTypeIndex < 0)
                continue;
            const ScriptTypeReference& script = m_ScriptTypes[entry.m_ScriptTypeIndex];
            if (script.localSerializedFileIndex < 1 || size_t(script.localSerializedFileIndex) > m_Externals.size())
                continue;
            const ExternalReference& external = *m_Externals[script.localSerializedFileIndex - 1];
            bool defaultResources = external.pathName == kDefaultResourcesPath ||
                                    (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0);
            if (defaultResources && script.localIdentifierInFile == kDefaultTerrainScriptPathID)
            {
                uint8_t stripped = entry.m_IsStripped;
                row.typeIndex = static_cast<uint32_t>(FindOrAddType(LookupClass(kClassIDTerrain), stripped, -1, static_cast<int32_t>(row.typeIndex)));
            }
            continue;
        }
        int32_t current = ClassIDRenameTable::Lookup(entry.m_Type->GetClassID());
        if (current != entry.m_Type->GetClassID() && current >= 0)
        {
            uint8_t stripped = entry.m_IsStripped;
            row.typeIndex = static_cast<uint32_t>(FindOrAddType(LookupClass(current), stripped, -1, static_cast<int32_t>(row.typeIndex)));
        }
    }
}

void SerializedFile::CompareTypeTrees(uint32_t typeIndex, const TypeTree* liveTree)
{
    FileTypeEntry& entry = m_Types[typeIndex];
    if (entry.m_TypeTree == nullptr || liveTree == nullptr)
        entry.m_EqualState = 1;
    else
        entry.m_EqualState = entry.m_TypeTree->Root().Equals(liveTree->Root()) ? 0 : 1;
}

const ObjectTableEntry* SerializedFile::FindObject(int64_t pathID) const
{
    size_t low = 0, high = m_Objects.size();
    while (low < high)
    {
        size_t middle = low + (high - low) / 2;
        if (m_Objects[middle].pathID < pathID)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_Objects.size() && m_Objects[low].pathID == pathID)
        return &m_Objects[low];
    return nullptr;
}

bool SerializedFile::ReadObjectBytes(const ObjectTableEntry& entry, dynamic_array<uint8_t>& out) const
{
    out.resize_uninitialized(entry.byteSize);
    return m_Reader->ReadUncached(out.data(), static_cast<size_t>(m_StartOffset + entry.byteStart), entry.byteSize);
}
