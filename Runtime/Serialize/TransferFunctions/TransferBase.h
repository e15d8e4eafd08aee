// State shared by every transfer visitor (option word, user data, memory label), the option
// bits, the stored forms of containers, strings and bulk-data locations, and the hook through
// which references are translated to file-relative keys.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

enum TransferOptions : uint32_t
{
    kNoTransferOptions = 0,
    kReadWriteFromSerializedFile = 1 << 0, // references are (file ID, path ID) of the file
    kDontIndexUnmarked = 1 << 5,           // type trees leave kDontIndexMask members unindexed
    kIsCloningObject = 1 << 7,
    kSerializedFileRead = 1 << 8,
    kSwapEndianess = 1 << 9,               // stored data has the other byte order
    kBuildTypeTreeForComparison = 1 << 13,
    kSerializeForInMemoryCopy = 1 << 14,
    kThreadedSerialization = 1 << 23,
    kSerializeBuiltinResources = 1 << 24,
    kSkipOptionalData = 1 << 25,
    kCloneRead = 1 << 28,
};

class TransferBase
{
public:
    explicit TransferBase(uint32_t options = 0, MemLabelId label = MemLabelId()) : m_Options(options), m_MemLabel(label) {}

    uint32_t GetFlags() const { return m_Options; }
    bool HasOption(uint32_t option) const { return (m_Options & option) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }

    bool IsVersionSmallerOrEqual(int) const { return false; }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool ConvertEndianess() const { return false; }
    bool DidReadLastField() const { return false; }

    // References (see TransferPPtr.h): every visitor but the remapper stores them as
    // "m_FileID"/"m_PathID"; under kReadWriteFromSerializedFile through the installed translation.
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsWriteBack() const { return false; }
    InstanceID RemapInstanceID(InstanceID id) { return id; }
    bool IsPersistent() const { return HasOption(kReadWriteFromSerializedFile); }
    void InstanceIDToFileIdentifier(InstanceID id, int32_t& fileID, int64_t& pathID) const;
    InstanceID FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) const;

protected:
    uint32_t m_Options;
    void* m_UserData = nullptr;
    MemLabelId m_MemLabel;
};

// Location of bulk data kept in a companion resource file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};

// Writable element storage of a container the visitors fill in bulk.
template <class T, size_t A>
inline T* SerializeContainerData(dynamic_array<T, A>& data) { return data.data(); }
inline char* SerializeContainerData(core::string& data) { return data.mutable_data(); }

template <class T>
class PPtr;

// The fewest stored bytes one value of T can take; bounds counts read from untrusted data.
template <class T>
struct SerializedMinimumSizeOf
{
    static constexpr size_t value = 1;
};
template <class T, size_t A>
struct SerializedMinimumSizeOf<dynamic_array<T, A>>
{
    static constexpr size_t value = 4;
};
template <>
struct SerializedMinimumSizeOf<core::string>
{
    static constexpr size_t value = 4;
};
template <class T>
struct SerializedMinimumSizeOf<PPtr<T>>
{
    static constexpr size_t value = 12;
};
template <class T>
constexpr size_t SerializedMinimumSize()
{
    if constexpr (SerializeTraits<T>::IsBasicType())
        return sizeof(T);
    else
        return SerializedMinimumSizeOf<T>::value;
}

// Translation of references to and from (file ID, path ID) under kReadWriteFromSerializedFile;
// installed by the owner of the file mapping. Without it references are stored bare.
struct PersistentReferenceTranslation
{
    void (*instanceIDToLocalKey)(InstanceID id, int32_t& fileID, int64_t& pathID) = nullptr;
    InstanceID (*localKeyToInstanceID)(int32_t fileID, int64_t pathID) = nullptr;
};
void SetPersistentReferenceTranslation(const PersistentReferenceTranslation& translation);
const PersistentReferenceTranslation& GetPersistentReferenceTranslation();
