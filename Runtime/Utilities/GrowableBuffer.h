// A byte buffer that writers append to with alignment, growing by at least a minimum step
// (and optionally doubling). Its data is 64-byte aligned and lives under its memory label.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class GrowableBuffer
{
public:
    enum GrowMode : int32_t
    {
        kLinearGrow = 0,
        kDoubleGrow = 1,
    };
    static constexpr size_t kAlignment = 64;

    GrowableBuffer(MemLabelId label, size_t initialCapacity, size_t minimumGrowth, GrowMode mode);
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer& other);
    ~GrowableBuffer();

    // Grows the capacity by max(to - from, minimum growth), then doubles it in doubling mode.
    void EnlargeBuffer(size_t from, size_t to);

    // Aligns the write position to align (a power of two), makes room for size bytes and
    // returns where they go; the bytes count as used.
    void* Reserve(size_t size, size_t align = 1);
    // Aligns, then copies size bytes in; returns their offset.
    size_t Write(const void* data, size_t size, size_t align = 1);
    template <typename T>
    size_t WriteValue(const T& value)
    {
        return Write(&value, sizeof(T), alignof(T));
    }

    void Clear() { m_Used = 0; }

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetUsed() const { return m_Used; }
    size_t GetMinimumGrowth() const { return m_MinimumGrowth; }
    GrowMode GetGrowMode() const { return m_Mode; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Used;
    size_t m_MinimumGrowth;
    GrowMode m_Mode;
};
