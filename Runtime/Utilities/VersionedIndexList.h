// VersionedIndexList: hands out 24-bit indices with an 8-bit generation in the high bits, so a
// stale handle to a freed and reused slot can be told apart. Meshes and sprites take their
// identifiers from such lists. Index 0 is never handed out and doubles as "no index".
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class VersionedIndexList
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFFu;
    // The largest index: one more must still fit the 24 bits of a free-list link.
    static constexpr uint32_t kMaxIndex = kIndexMask - 1;

    explicit VersionedIndexList(MemLabelId label);
    ~VersionedIndexList() { Destroy(); }

    // The index with its new generation in the high 8 bits; 0 when all indices are in use.
    uint32_t Allocate();
    // The index alone; 0 when all indices are in use.
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Gives an index back (generation bits, if given, are ignored). An index that is not in use
    // is reported and refused: freeing it twice would hand it out twice.
    bool Free(uint32_t index);
    void Destroy();

    bool IsInUse(uint32_t index) const;
    uint32_t GetGeneration(uint32_t index) const;
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    dynamic_array<uint32_t> m_Entries;
    int32_t m_FreeHead;
};
