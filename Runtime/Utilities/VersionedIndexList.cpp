#include "Runtime/Utilities/VersionedIndexList.h"

#include "Runtime/Logging/LogAssert.h"

VersionedIndexList::VersionedIndexList(MemLabelId label)
    : m_Entries(label)
    , m_FreeHead(1)
{
    m_Entries.push_back(kIndexMask);
}

void VersionedIndexList::Destroy()
{
    m_Entries.clear_dealloc();
    m_FreeHead = -1;
}

uint32_t VersionedIndexList::Allocate()
{
    if (m_FreeHead < 0)
    {
        ErrorString("VersionedIndexList: allocating from a destroyed list");
        return 0;
    }
    const uint32_t a = static_cast<uint32_t>(m_FreeHead);
    if (a == m_Entries.size())
    {
        if (a > kMaxIndex)
        {
            ErrorString("VersionedIndexList: all 24-bit indices are in use");
            return 0;
        }
        m_Entries.push_back(a + 1);
    }
    const uint32_t b = m_Entries[a];
    m_FreeHead = static_cast<int32_t>(b & kIndexMask);
    const uint32_t generation = ((b >> 24) + 1) & 0xFFu;
    m_Entries[a] = a | (generation << 24);
    return a | (generation << 24);
}

bool VersionedIndexList::IsInUse(uint32_t index) const
{
    index &= kIndexMask;
    return index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index;
}

uint32_t VersionedIndexList::GetGeneration(uint32_t index) const
{
    index &= kIndexMask;
    return index < m_Entries.size() ? m_Entries[index] >> 24 : 0;
}

bool VersionedIndexList::Free(uint32_t index)
{
    index &= kIndexMask;
    if (!IsInUse(index))
    {
        ErrorString("VersionedIndexList: freeing an index that is not in use");
        return false;
    }
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | static_cast<uint32_t>(m_FreeHead);
    m_FreeHead = static_cast<int32_t>(index);
    return true;
}
