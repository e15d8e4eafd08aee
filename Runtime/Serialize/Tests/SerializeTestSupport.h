// Shared helpers of the serialization tests: counting logged errors, byte-buffer helpers
// and a small stored class run through every visitor.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Utilities/Tests/ErrorRecorder.h"

inline size_t CountErrors(const ErrorRecorder& recorder, const std::string& text)
{
    size_t n = 0;
    for (const std::string& e : recorder.errors)
        n += e == text ? 1 : 0;
    return n;
}

inline std::string CorruptedMessage(const char* name)
{
    return std::string("The file '") + name + "' is corrupted! Remove it and launch davor again!\n[Position out of bounds!]";
}

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// int, bool + align, string: the smallest layout with every stored form of a member.
struct IntBoolString
{
    int32_t a = 0;
    bool b = false;
    core::string s;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
        transfer.Transfer(s, "s");
    }
};

template <>
struct SerializeTraits<IntBoolString> : SerializeTraitsBase<IntBoolString>
{
    static const char* GetTypeString() { return "IntBoolString"; }
    template <class TransferFunction>
    static void Transfer(IntBoolString& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

// Writes one value with BinaryWriteTransfer into a byte array.
template <class T>
dynamic_array<uint8_t> WriteBinary(T& value, uint32_t options = 0)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Start(cache);
    transfer.Transfer(value, "Base");
    transfer.GetCachedWriter().Finish();
    return bytes;
}

inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
