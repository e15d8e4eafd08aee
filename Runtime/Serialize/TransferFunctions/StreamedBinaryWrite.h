// BinaryWriteTransfer: runs a transfer description and writes the members in declaration order,
// little-endian, containers as a 32-bit count and the elements followed by 4-byte alignment.
#pragma once

#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class BinaryWriteTransfer : public TransferBase
{
public:
    explicit BinaryWriteTransfer(uint32_t options = 0) : TransferBase(options) {}

    CachedStreamWriter& GetCachedWriter() { return m_Writer; }
    bool IsWriting() const { return true; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)name;
        (void)flags;
        if constexpr (SerializeTraits<T>::IsBasicType())
            m_Writer.Write(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)flags;
        using Element = typename Container::value_type;
        int32_t count = static_cast<int32_t>(data.size());
        m_Writer.Write(count);
        if constexpr (SerializeTraits<Element>::IsBasicType())
            m_Writer.WriteBytes(data.data(), static_cast<size_t>(count) * sizeof(Element));
        else
            for (Element& element : data)
                Transfer(element, "data");
        // Every container is followed by alignment, whether or not its description asks.
        m_Writer.Align();
    }

    void Align() { m_Writer.Align(); }

    void TransferTypelessDataHeader(int32_t& count, const char* name, TransferMetaFlags flags = kNoTransferFlags);
    void TransferTypelessData(int32_t count, const void* data);
    void TransferResourceImage(int kind, const char* name, StreamingInfo& info, void* data = nullptr, uint32_t dataSize = 0,
                               void* owner = nullptr, const void* ownerType = nullptr);

private:
    CachedStreamWriter m_Writer;
};
