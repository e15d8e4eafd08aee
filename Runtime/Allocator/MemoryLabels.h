// Memory labels: every block the engine allocates says what it is for. Labels 0..149 are
// built in (names in MemoryLabelList.h); anything above is a custom label, reported as "Custom".
#pragma once

#include <cstdint>

enum MemLabelIdentifier : int32_t
{
#define DAVOR_MEMORY_LABEL(number, Name) kMem##Name##Id = number,
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DAVOR_MEMORY_LABEL
    kMemLabelCount = 150,
    kFirstCustomMemLabel = 150,
};

struct MemLabelId
{
    int32_t identifier = kMemDefaultId;

    constexpr MemLabelId() = default;
    constexpr MemLabelId(MemLabelIdentifier id) : identifier(id) {}
    constexpr explicit MemLabelId(int32_t id) : identifier(id) {}

    constexpr bool IsCustom() const { return identifier >= kFirstCustomMemLabel; }
    constexpr bool IsTemp() const { return identifier >= kMemTempAllocId && identifier <= kMemTempBackgroundJobAllocId; }
    friend constexpr bool operator==(MemLabelId a, MemLabelId b) { return a.identifier == b.identifier; }
};

#define DAVOR_MEMORY_LABEL(number, Name) inline constexpr MemLabelId kMem##Name{kMem##Name##Id};
#include "Runtime/Allocator/MemoryLabelList.h"
#undef DAVOR_MEMORY_LABEL

// The report name of a label; "Custom" for every label above 149.
const char* GetMemLabelName(MemLabelId label);
