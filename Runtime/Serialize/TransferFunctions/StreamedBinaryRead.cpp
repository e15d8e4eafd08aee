#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

int32_t BinaryReadTransfer::ReadCount(size_t minimumElementSize)
{
    int32_t count = 0;
    m_Reader.Read(count);
    if (count < 0 || (count > 0 && static_cast<size_t>(count) > m_Reader.GetBytesLeft() / minimumElementSize))
    {
        m_Reader.MarkCorrupted();
        return 0;
    }
    return count;
}

void BinaryReadTransfer::TransferTypelessDataHeader(int32_t& count, const char*, TransferMetaFlags)
{
    count = ReadCount(1);
}

void BinaryReadTransfer::TransferTypelessData(int32_t count, void* data)
{
    if (count <= 0)
        return;
    if (data != nullptr)
        m_Reader.ReadBytes(data, static_cast<size_t>(count));
    else
        m_Reader.Skip(static_cast<size_t>(count));
    m_Reader.Align();
}

void BinaryReadTransfer::TransferResourceImage(int, const char*, StreamingInfo& info, void*, uint32_t, void*, const void*)
{
    m_Reader.Read(info.offset);
    m_Reader.Read(info.size);
    Transfer(info.path, "path");
}
