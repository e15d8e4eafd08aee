// Frees a temporary buffer when its scope ends. A null pointer (the caller used a small
// stack buffer instead) frees nothing.
#pragma once

#include "Runtime/Allocator/MemoryMacros.h"

class ScopedTempBuffer
{
public:
    ScopedTempBuffer(void* ptr, MemLabelId label) : m_Ptr(ptr), m_Label(label) {}
    ~ScopedTempBuffer() { MemFreeLabeled(m_Ptr, m_Label); }
    ScopedTempBuffer(const ScopedTempBuffer&) = delete;
    ScopedTempBuffer& operator=(const ScopedTempBuffer&) = delete;

    void* Get() const { return m_Ptr; }

private:
    void* m_Ptr;
    MemLabelId m_Label;
};
