#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

void BinaryWriteTransfer::TransferTypelessDataHeader(int32_t& count, const char*, TransferMetaFlags)
{
    m_Writer.Write(count);
}

void BinaryWriteTransfer::TransferTypelessData(int32_t count, const void* data)
{
    if (count <= 0)
        return;
    m_Writer.WriteBytes(data, static_cast<size_t>(count));
    m_Writer.Align();
}

void BinaryWriteTransfer::TransferResourceImage(int, const char*, StreamingInfo& info, void*, uint32_t, void*, const void*)
{
    m_Writer.Write(info.offset);
    m_Writer.Write(info.size);
    Transfer(info.path, "path");
}
