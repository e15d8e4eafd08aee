// Remapper: the two-way table between instance IDs of stored objects and their place in a
// file (file index, path ID). IDs are positive even numbers handed out in order; while a whole
// file loads, a pre-allocated range maps its path IDs arithmetically without table entries.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/STLAllocator.h"

struct GlobalObjectKey
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    friend bool operator<(const GlobalObjectKey& a, const GlobalObjectKey& b)
    {
        return a.serializedFileIndex != b.serializedFileIndex ? a.serializedFileIndex < b.serializedFileIndex : a.localIdentifierInFile < b.localIdentifierInFile;
    }
    friend bool operator==(const GlobalObjectKey& a, const GlobalObjectKey& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex && a.localIdentifierInFile == b.localIdentifierInFile;
    }
};

struct LocalObjectKey
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

class Remapper
{
public:
    using KeyToID = std::map<GlobalObjectKey, InstanceID, std::less<GlobalObjectKey>, stl_allocator<std::pair<const GlobalObjectKey, InstanceID>, kMemSerializationId>>;
    using IDToKey = std::map<InstanceID, GlobalObjectKey, std::less<InstanceID>, stl_allocator<std::pair<const InstanceID, GlobalObjectKey>, kMemSerializationId>>;

    bool InstanceIDToKey(InstanceID id, GlobalObjectKey& key) const;
    // 0 for file index -1, and when the instance IDs are exhausted (logged).
    InstanceID KeyToInstanceID(const GlobalObjectKey& key);
    // False, with the overflow message, when step more IDs do not fit.
    bool ReserveInstanceIDs(int32_t step);

    // Objects of file get low + 2 x path ID. False (nothing changes) when the range would leave
    // the instance ID space; the file's objects then get table entries one by one.
    bool PreallocateRange(int32_t fileIndex, int64_t largestPathID);
    void ClearPreallocatedRange();
    bool HasPreallocatedRange() const { return m_RangeFile != -1; }

    void Remove(InstanceID id);
    // Removes every pair of the file; the keys of the range walked must all belong to it.
    void RemoveFile(int32_t fileIndex);
    template <class Function>
    void ForEachOfFile(int32_t fileIndex, Function function) const
    {
        for (auto it = m_KeyToID.lower_bound(GlobalObjectKey{fileIndex, INT64_MIN}); it != m_KeyToID.end() && it->first.serializedFileIndex == fileIndex; ++it)
            function(it->first, it->second);
    }

    InstanceID GetHighestInstanceID() const { return m_HighestID; }
    void SetHighestInstanceIDForTests(InstanceID id) { m_HighestID = id; }
    size_t GetEntryCount() const { return m_KeyToID.size(); }

private:
    KeyToID m_KeyToID;
    IDToKey m_IDToKey;
    InstanceID m_HighestID = 0;
    InstanceID m_RangeLow = 0;
    InstanceID m_RangeHigh = 0;
    int32_t m_RangeFile = -1;
};
