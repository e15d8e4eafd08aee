// Lays a structure and everything it points to out as one position-independent block: a pointer
// member is stored as the distance from its own position to its target, so the block can be
// copied or moved as raw bytes and used in place. Identical pieces may optionally be shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// A pointer stored as the distance from the member itself to its target (0 is null). Valid
// wherever the whole block is, since target and pointer move together.
template <class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : static_cast<int64_t>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this));
    }
    T& operator*() const { return *Get(); }
    T* operator->() const { return Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};

// Where a pointer member and its target went, for sharing identical targets.
struct BlobOffsetRecord
{
    static constexpr size_t kNull = 0xFFFFF;
    size_t memberPosition = kNull;
    size_t targetPosition = kNull;
    size_t sizeBeforeTarget = kNull;
};

// Computes the size a structure takes in a block: from 0 up to a multiple of 16, its members,
// then up to a multiple of 16.
class BlobSizeTransfer : public TransferBase
{
public:
    explicit BlobSizeTransfer(bool wideOffsets) : m_WideOffsets(wideOffsets) {}

    template <class T>
    static size_t SizeOf(bool wideOffsets)
    {
        BlobSizeTransfer transfer(wideOffsets);
        // Only the member layout is visited; no member is read.
        alignas(T) unsigned char storage[sizeof(T)];
        transfer.TransferStructure(*reinterpret_cast<T*>(storage));
        return transfer.m_Size;
    }

    template <class T>
    void Transfer(T& data, const char* name = nullptr, int flags = 0)
    {
        (void)name;
        (void)flags;
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            m_Size = AlignUp(m_Size, alignof(T)) + sizeof(T);
        else
            TransferStructure(data);
    }
    template <class T>
    void TransferOffsetPtr(OffsetPtr<T>&, uint32_t = 1)
    {
        m_Size = AlignUp(m_Size, 8) + (m_WideOffsets ? 8 : 4);
    }
    void Align() {}

    static size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

private:
    template <class T>
    void TransferStructure(T& data)
    {
        m_Size = AlignUp(m_Size, 16);
        data.Transfer(*this);
        m_Size = AlignUp(m_Size, 16);
    }

    bool m_WideOffsets;
    size_t m_Size = 0;
};

class BlobWriteTransfer : public TransferBase
{
public:
    // -2 stands for the running platform.
    static constexpr int32_t kRunningPlatform = -2;

    BlobWriteTransfer(dynamic_array<uint8_t>& block, uint32_t options, int32_t targetPlatform);

    static bool UsesWideOffsets(int32_t targetPlatform);
    bool HasWideOffsets() const { return m_WideOffsets; }
    size_t GetOffsetSize() const { return m_WideOffsets ? 8 : 4; }
    void SetShareIdenticalData(bool share) { m_ShareData = share; }
    dynamic_array<uint8_t>& GetBlock() { return m_Block; }

    void Reserve(size_t size, size_t alignment);
    void AlignMember(size_t mask);
    void WriteBytes(const void* data, size_t size, size_t alignment);
    void WriteOffset(bool nonNull, BlobOffsetRecord* record, size_t alignment);
    void ShareIdenticalData(const BlobOffsetRecord& record, size_t stride);
    void Pop();

    // Basic values are written; any other member is a structure laid out inline.
    template <class T>
    void Transfer(T& data, const char* name = nullptr, int flags = 0)
    {
        (void)name;
        (void)flags;
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            WriteBytes(&data, sizeof(T), alignof(T));
        else
            TransferStructure(data);
    }
    void Align() {}

    // The root of a block, or a structure inline in the current one.
    template <class T>
    void TransferStructure(T& data)
    {
        bool reserve = m_ReserveNext;
        if (reserve)
            Reserve(BlobSizeTransfer::SizeOf<T>(m_WideOffsets), 16);
        AlignMember(15);
        data.Transfer(*this);
        if (reserve)
            Pop();
    }

    // A pointer member to one structure (count 1) or to an array of count elements.
    template <class T>
    void TransferOffsetPtr(OffsetPtr<T>& pointer, uint32_t count = 1)
    {
        constexpr bool isStructure = !(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        const size_t elementAlignment = isStructure ? 16 : alignof(T);
        T* target = count != 0 ? pointer.Get() : nullptr;

        bool reserve = m_ReserveNext;
        if (reserve)
            Reserve(GetOffsetSize(), 8);
        AlignMember(7);
        BlobOffsetRecord record;
        WriteOffset(target != nullptr, &record, elementAlignment);
        if (target != nullptr)
        {
            if constexpr (isStructure)
            {
                size_t stride = BlobSizeTransfer::SizeOf<T>(m_WideOffsets);
                Reserve(stride * count, elementAlignment);
                for (uint32_t i = 0; i < count; ++i)
                    TransferStructure(target[i]);
            }
            else
            {
                Reserve(sizeof(T) * count, elementAlignment);
                for (uint32_t i = 0; i < count; ++i)
                    WriteBytes(&target[i], sizeof(T), alignof(T));
            }
            Pop();
        }
        ShareIdenticalData(record, elementAlignment);
        if (reserve)
            Pop();
    }

private:
    struct Position
    {
        size_t position;
        size_t offset;
    };

    void StoreOffset(size_t memberPosition, int64_t offset);

    dynamic_array<uint8_t>& m_Block;
    int32_t m_TargetPlatform;
    bool m_ReserveNext;
    bool m_ShareData;
    bool m_WideOffsets;
    dynamic_array<Position> m_Positions;
};
