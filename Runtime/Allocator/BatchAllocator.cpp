#include "Runtime/Allocator/BatchAllocator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

BatchAllocator::BatchAllocator() = default;

int BatchAllocator::Allocate(void* location, int parentIndex, size_t elementSize, size_t count, size_t align)
{
    if (align == 0)
        align = 1;
    size_t bytes = 0;
    size_t offset = (m_TotalSize + align - 1) / align * align;
    bool valid = m_NumEntries < kMaxEntries && parentIndex < m_NumEntries && parentIndex >= -1 && (align & (align - 1)) == 0 &&
        !__builtin_mul_overflow(elementSize, count, &bytes) && offset >= m_TotalSize && offset + bytes >= offset;
    if (!valid)
    {
        ErrorString("BatchAllocator: the sub-allocation does not fit the batch.");
        m_Failed = true;
        return -1;
    }
    m_TotalSize = offset + bytes;
    if (align > m_Alignment)
        m_Alignment = align;
    m_Entries[m_NumEntries] = Entry{reinterpret_cast<uintptr_t>(location), parentIndex, offset};
    return m_NumEntries++;
}

void BatchAllocator::AlignToCacheLine()
{
    m_TotalSize = (m_TotalSize + 63) & ~size_t(63);
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void* BatchAllocator::Commit(MemLabelId label)
{
    if (m_Failed)
        return nullptr;
    char* block = static_cast<char*>(MemAllocAlignedLabeled(m_TotalSize, m_Alignment, label, kAllocateOptionNone, "", __LINE__));
    if (!block)
        return nullptr;
    for (int i = 0; i < m_NumEntries; ++i)
    {
        const Entry& entry = m_Entries[i];
        void** location = entry.parentIndex < 0 ? reinterpret_cast<void**>(entry.location)
                                                : reinterpret_cast<void**>(block + m_Entries[entry.parentIndex].offset + entry.location);
        *location = block + entry.offset;
    }
    return block;
}
