#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace dynamic_array_detail
{
void* dynamic_array_data::Allocate(size_t count, size_t elementSize, size_t align, MemLabelId label)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, elementSize, &bytes))
        bytes = static_cast<size_t>(-1);
    return MemAllocAlignedLabeled(bytes, align, label, kAllocateOptionNone, "", __LINE__);
}

void dynamic_array_data::Free(void* p, MemLabelId label)
{
    if (p != nullptr)
        MemFreeLabeled(p, label);
}

void dynamic_array_data::reallocate(size_t n, size_t elementSize, size_t align)
{
    if (owns_data())
    {
        size_t bytes = 0;
        if (__builtin_mul_overflow(n, elementSize, &bytes))
            bytes = static_cast<size_t>(-1);
        if (n == 0)
        {
            Free(m_ptr, m_label);
            m_ptr = nullptr;
        }
        else
        {
            m_ptr = MemReallocLabeled(m_ptr, bytes, align, m_label, kAllocateOptionNone, "", __LINE__);
        }
    }
    else
    {
        // Lent memory is left alone; the elements move into a block of our own.
        void* block = Allocate(n, elementSize, align, m_label);
        size_t keep = m_size < n ? m_size : n;
        if (keep != 0)
            std::memcpy(block, m_ptr, keep * elementSize);
        m_ptr = block;
    }
    if (m_size > n)
        m_size = n;
    m_capacity = n << 1;
}

void dynamic_array_data::grow(size_t elementSize, size_t align)
{
    reallocate(GrowCapacity(capacity()), elementSize, align);
}

void dynamic_array_data::reserve(size_t n, bool exact, size_t elementSize, size_t align)
{
    reallocate(ReserveCapacity(n, exact, capacity()), elementSize, align);
}

void dynamic_array_data::deallocate()
{
    if (owns_data())
        Free(m_ptr, m_label);
    m_ptr = nullptr;
    m_capacity = 0;
}
} // namespace dynamic_array_detail
