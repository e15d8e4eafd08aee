#include "Runtime/Serialize/BlobWrite.h"

#include <cstring>

BlobWriteTransfer::BlobWriteTransfer(dynamic_array<uint8_t>& block, uint32_t options, int32_t targetPlatform)
    : TransferBase(options)
    , m_Block(block)
    , m_TargetPlatform(targetPlatform)
    , m_ReserveNext(true)
    , m_ShareData(false)
    , m_WideOffsets(UsesWideOffsets(targetPlatform))
    , m_Positions(kMemTempAlloc)
{
}

bool BlobWriteTransfer::UsesWideOffsets(int32_t targetPlatform)
{
    return targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25 || targetPlatform == kRunningPlatform;
}

void BlobWriteTransfer::Reserve(size_t size, size_t alignment)
{
    size_t position = BlobSizeTransfer::AlignUp(m_Block.size(), alignment);
    m_Positions.push_back(Position{position, 0});
    m_Block.resize_initialized(position + size, 0);
    m_ReserveNext = false;
}

void BlobWriteTransfer::AlignMember(size_t mask)
{
    Position& top = m_Positions.back();
    top.offset = BlobSizeTransfer::AlignUp(top.position + top.offset, mask + 1) - top.position;
}

void BlobWriteTransfer::WriteBytes(const void* data, size_t size, size_t alignment)
{
    AlignMember(alignment - 1);
    Position& top = m_Positions.back();
    size_t at = top.position + top.offset;
    // A description whose size and write disagree must not write past the block.
    if (at + size > m_Block.size())
        m_Block.resize_initialized(at + size, 0);
    std::memcpy(m_Block.data() + at, data, size);
    top.offset += size;
}

void BlobWriteTransfer::StoreOffset(size_t memberPosition, int64_t offset)
{
    if (m_WideOffsets)
    {
        std::memcpy(m_Block.data() + memberPosition, &offset, 8);
    }
    else
    {
        int32_t narrow = static_cast<int32_t>(offset);
        std::memcpy(m_Block.data() + memberPosition, &narrow, 4);
    }
}

void BlobWriteTransfer::WriteOffset(bool nonNull, BlobOffsetRecord* record, size_t alignment)
{
    m_ReserveNext = nonNull;
    size_t target = BlobSizeTransfer::AlignUp(m_Block.size(), alignment);
    Position& top = m_Positions.back();
    size_t memberPosition = top.position + top.offset;
    if (memberPosition + GetOffsetSize() > m_Block.size())
        m_Block.resize_initialized(memberPosition + GetOffsetSize(), 0);
    int64_t offset = nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(memberPosition) : 0;
    StoreOffset(memberPosition, offset);
    if (record != nullptr)
    {
        if (nonNull)
            *record = BlobOffsetRecord{memberPosition, target, m_Block.size()};
        else
            *record = BlobOffsetRecord{};
    }
    top.offset += GetOffsetSize();
}

void BlobWriteTransfer::ShareIdenticalData(const BlobOffsetRecord& record, size_t stride)
{
    if (!m_ShareData || record.targetPosition == BlobOffsetRecord::kNull || record.targetPosition == 0)
        return;
    if (record.targetPosition > m_Block.size() || stride == 0)
        return;
    size_t length = m_Block.size() - record.targetPosition;
    for (size_t candidate = 0; candidate < record.targetPosition; candidate += stride)
    {
        if (candidate + length > m_Block.size())
            break;
        if (std::memcmp(m_Block.data() + candidate, m_Block.data() + record.targetPosition, length) != 0)
            continue;
        StoreOffset(record.memberPosition, static_cast<int64_t>(candidate) - static_cast<int64_t>(record.memberPosition));
        m_Block.resize_uninitialized(record.sizeBeforeTarget);
        return;
    }
}

void BlobWriteTransfer::Pop()
{
    m_Positions.pop_back();
}
