// BinaryReadTransfer: reads back the byte layout BinaryWriteTransfer writes, through a
// CachedStreamReader. Counts read from the data are checked against the bytes left, so a
// corrupt count empties the container instead of allocating without bound.
#pragma once

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class BinaryReadTransfer : public TransferBase
{
public:
    explicit BinaryReadTransfer(uint32_t options = 0, MemLabelId label = MemLabelId()) : TransferBase(options, label) {}

    CachedStreamReader& GetCachedReader() { return m_Reader; }
    bool IsReading() const { return true; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)name;
        (void)flags;
        if constexpr (SerializeTraits<T>::IsBasicType())
            m_Reader.Read(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)flags;
        using Element = typename Container::value_type;
        int32_t count = ReadCount(SerializedMinimumSize<Element>());
        data.resize(static_cast<size_t>(count));
        if constexpr (SerializeTraits<Element>::IsBasicType())
            m_Reader.ReadBytes(SerializeContainerData(data), static_cast<size_t>(count) * sizeof(Element));
        else
            for (Element& element : data)
                Transfer(element, "data");
        // Every container is followed by alignment, whether or not its description asks.
        m_Reader.Align();
    }

    void Align() { m_Reader.Align(); }

    void TransferTypelessDataHeader(int32_t& count, const char* name, TransferMetaFlags flags = kNoTransferFlags);
    // Reads count bytes into data, or skips them when data is null; then aligns.
    void TransferTypelessData(int32_t count, void* data);
    void TransferResourceImage(int kind, const char* name, StreamingInfo& info, void* data = nullptr, uint32_t dataSize = 0,
                               void* owner = nullptr, const void* ownerType = nullptr);

    // An element count from the data: negative counts, and counts whose elements (each at least
    // minimumElementSize bytes) cannot fit in the bytes left, are corrupt and give 0.
    int32_t ReadCount(size_t minimumElementSize);

private:
    CachedStreamReader m_Reader;
};
