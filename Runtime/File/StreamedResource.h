// The stored reference from a clip to its bulk data inside a resource file: the file's path and
// the byte range there.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

template <>
struct SerializeTraits<StreamedResource> : SerializeTraitsBase<StreamedResource>
{
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction>
    static void Transfer(StreamedResource& data, TransferFunction& transfer) { data.Transfer(transfer); }
};
