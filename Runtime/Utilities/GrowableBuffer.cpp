#include "Runtime/Utilities/GrowableBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

GrowableBuffer::GrowableBuffer(MemLabelId label, size_t initialCapacity, size_t minimumGrowth, GrowMode mode)
    : m_Label(label), m_Data(nullptr), m_Capacity(initialCapacity), m_Used(0), m_MinimumGrowth(minimumGrowth), m_Mode(mode)
{
    m_Data = static_cast<uint8_t*>(MemAllocAlignedLabeled(m_Capacity, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Label(other.m_Label), m_Data(nullptr), m_Capacity(other.m_Capacity), m_Used(other.m_Used),
      m_MinimumGrowth(other.m_MinimumGrowth), m_Mode(other.m_Mode)
{
    m_Data = static_cast<uint8_t*>(MemAllocAlignedLabeled(m_Capacity, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
    if (m_Used != 0)
        std::memcpy(m_Data, other.m_Data, m_Used);
}

GrowableBuffer& GrowableBuffer::operator=(const GrowableBuffer& other)
{
    if (this == &other)
        return *this;
    GrowableBuffer copy(other);
    std::swap(m_Label, copy.m_Label);
    std::swap(m_Data, copy.m_Data);
    std::swap(m_Capacity, copy.m_Capacity);
    std::swap(m_Used, copy.m_Used);
    std::swap(m_MinimumGrowth, copy.m_MinimumGrowth);
    std::swap(m_Mode, copy.m_Mode);
    return *this;
}

GrowableBuffer::~GrowableBuffer()
{
    MemFreeLabeled(m_Data, m_Label);
}

void GrowableBuffer::EnlargeBuffer(size_t from, size_t to)
{
    size_t step = to > from ? to - from : 0;
    m_Capacity += std::max(step, m_MinimumGrowth);
    if (m_Mode == kDoubleGrow)
        m_Capacity *= 2;
    m_Data = static_cast<uint8_t*>(MemReallocLabeled(m_Data, m_Capacity, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
}

void* GrowableBuffer::Reserve(size_t size, size_t align)
{
    size_t position = (m_Used + align - 1) & ~(align - 1);
    size_t end = position + size;
    // Alignment can put the position past the capacity; growing by (end - position) alone
    // would then leave the end outside the buffer, so the step is measured from the capacity.
    if (end > m_Capacity)
        EnlargeBuffer(position > m_Capacity ? m_Capacity : position, end);
    if (position > m_Used)
        std::memset(m_Data + m_Used, 0, position - m_Used);
    m_Used = end;
    return m_Data + position;
}

size_t GrowableBuffer::Write(const void* data, size_t size, size_t align)
{
    uint8_t* dst = static_cast<uint8_t*>(Reserve(size, align));
    if (size != 0)
        std::memcpy(dst, data, size);
    return static_cast<size_t>(dst - m_Data);
}
