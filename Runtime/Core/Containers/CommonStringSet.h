// Lookup of texts in the built-in common string table, so that a text equal to a common
// string can point into the table instead of being copied. Built once at start-up (before
// any ConstantString is assigned) and only read afterwards.
#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class CommonStringSet
{
public:
    static constexpr uint32_t kBucketCount = 21;

    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    explicit CommonStringSet(MemLabelId label);

    // The table's pointer for a text equal to a common string; a pointer already inside the
    // table as is; null otherwise (and for null).
    const char* Lookup(const char* text) const;

    // The same on the engine's set; before the set is built only table pointers are found.
    static const char* Find(const char* text);
    static const CommonStringSet* Get();

    // 32-bit FNV-1a of a zero-terminated text.
    static uint32_t Hash(const char* text);

private:
    MemLabelId m_Label;
    dynamic_array<Entry> m_Buckets[kBucketCount];
};
