// Stored forms of the engine's containers: core::string is a "string" and dynamic_array a
// "vector", each holding one "Array" node of a "size" (int) followed by "data" elements. The
// element loop belongs to the visitor, which offers, besides the operations listed in
// SerializeTransfer.h:
//   template <class Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags);
//       type tree: the "Array" node with "size" and one "data" element node; binary: the 32-bit
//       count, then the elements; a reader refuses a count the remaining bytes cannot hold.
#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

template <>
struct SerializeTraits<core::string> : SerializeTraitsBase<core::string>
{
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

template <class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align>> : SerializeTraitsBase<dynamic_array<T, Align>>
{
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(dynamic_array<T, Align>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};
