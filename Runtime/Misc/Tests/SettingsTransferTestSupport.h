// Settings test support: runs a settings class (or its object slots) through the engine's binary,
// type-tree and converting visitors. The raw recording visitors are in TestTransferVisitors.h.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace settingstest
{
// Runs a class's Transfer as the "Base" node of its stored type through the engine's visitors.
template <class T>
struct Root
{
    T* value;
};
}

template <class T>
struct SerializeTraits<settingstest::Root<T>> : SerializeTraitsBase<settingstest::Root<T>>
{
    static const char* GetTypeString()
    {
        if constexpr (requires { T::GetTypeStatic(); })
            return T::GetTypeStatic()->GetName();
        else
            return T::kStoredTypeName;
    }
    template <class TransferFunction>
    static void Transfer(settingstest::Root<T>& data, TransferFunction& transfer)
    {
        data.value->Transfer(transfer);
    }
};

namespace settingstest
{
template <class T>
dynamic_array<uint8_t> WriteBinary(T& value)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().Start(cache);
    Root<T> root{&value};
    transfer.Transfer(root, "Base");
    transfer.GetCachedWriter().Finish();
    return bytes;
}

// Returns the bytes consumed; outOfRange tells whether the read ran past the data.
template <class T>
size_t ReadBinary(const dynamic_array<uint8_t>& bytes, T& value, bool* outOfRange = nullptr)
{
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    Root<T> root{&value};
    transfer.Transfer(root, "Base");
    if (outOfRange != nullptr)
        *outOfRange = transfer.GetCachedReader().IsOutOfRange();
    return transfer.GetCachedReader().Finish();
}

template <class T>
void BuildTree(TypeTree& tree, T& value)
{
    TypeTreeBuildTransfer transfer(tree, 0);
    Root<T> root{&value};
    transfer.Transfer(root, "Base");
}

// Reads data written with another layout (stored as `stored` was) into value.
template <class Stored, class T>
void ReadConverting(Stored& stored, T& value)
{
    TypeTree tree;
    BuildTree(tree, stored);
    dynamic_array<uint8_t> bytes = WriteBinary(stored);
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(0);
    transfer.SetupConvertingRead(tree.Root(), 0, bytes.size()).Start(cache, 0, bytes.size());
    Root<T> root{&value};
    transfer.Transfer(root, "Base");
    transfer.GetCachedReader().Finish();
}
}

namespace settingstest
{
inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
}

namespace settingstest
{
// Through the object's own write and read slots, as the persistent manager calls them.
inline dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().Start(cache);
    object.TransferWrite(transfer);
    transfer.GetCachedWriter().Finish();
    return bytes;
}

inline size_t ReadObject(const dynamic_array<uint8_t>& bytes, Object& object)
{
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    object.TransferRead(transfer);
    return transfer.GetCachedReader().Finish();
}
}
