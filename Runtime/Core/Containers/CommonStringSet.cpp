#include "Runtime/Core/Containers/CommonStringSet.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Serialize/CommonStrings.h"

namespace
{
CommonStringSet* s_CommonStringSet = nullptr;

void CreateCommonStringSet(void*)
{
    s_CommonStringSet = DAVOR_NEW(CommonStringSet, kMemString)(kMemString);
}

void DestroyCommonStringSet(void*)
{
    DAVOR_DELETE(s_CommonStringSet, kMemString);
    s_CommonStringSet = nullptr;
}

// Ahead of the registrations of order 0, which may assign constant strings.
StaticInitRegistration s_CommonStringSetRegistration(&CreateCommonStringSet, &DestroyCommonStringSet, -1);
} // namespace

CommonStringSet::CommonStringSet(MemLabelId label) : m_Label(label)
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(label);
    const char* end = CommonStringBuffer + kCommonStringBufferSize;
    for (const char* p = CommonStringBuffer; p < end; p += std::strlen(p) + 1)
    {
        uint32_t hash = Hash(p);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, p});
    }
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

uint32_t CommonStringSet::Hash(const char* text)
{
    uint32_t h = 0x811c9dc5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

const char* CommonStringSet::Lookup(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsCommonStringPointer(text))
        return text;
    uint32_t hash = Hash(text);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    return nullptr;
}

const char* CommonStringSet::Find(const char* text)
{
    if (s_CommonStringSet != nullptr)
        return s_CommonStringSet->Lookup(text);
    return text != nullptr && IsCommonStringPointer(text) ? text : nullptr;
}

const CommonStringSet* CommonStringSet::Get()
{
    return s_CommonStringSet;
}
