// Small transfer visitors for the settings tests: a writer of raw data in field order, a reader of
// it (with a chosen stored version, and fields that can be made absent the way a field-by-name
// reader finds them missing), and helpers that build stored data by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

namespace settingstest
{
class Writer : public TransferBase
{
public:
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        fields.push_back(name);
        offsets.push_back(bytes.size());
        if constexpr (SerializeTraits<T>::IsBasicType())
            Put(&data, sizeof(T));
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = static_cast<int32_t>(data.size());
        Put(&count, 4);
        for (auto& element : data)
            Transfer(element, "data");
    }
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void SetVersion(int v)
    {
        if (version == 0)
            version = v;
    }
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool ConvertEndianess() const { return false; }

    void Put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    template <class T>
    void Value(T v) { Put(&v, sizeof(T)); }
    void Text(const std::string& s)
    {
        Value(static_cast<int32_t>(s.size()));
        Put(s.data(), s.size());
        Align();
    }

    // The stream offset where the first field of that name starts; npos when there is none.
    size_t OffsetOf(const std::string& name) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == name)
                return offsets[i];
        return std::string::npos;
    }

    std::vector<uint8_t> bytes;
    std::vector<std::string> fields;
    std::vector<size_t> offsets;
    int version = 0; // the outermost node's
};

class Reader : public TransferBase
{
public:
    explicit Reader(const std::vector<uint8_t>& data, int storedVersion = 1000) : m_Data(data), m_Version(storedVersion) {}

    // Fields of these names (at any depth) are not in the stored data: they keep their values.
    std::set<std::string> absent;

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        if (absent.count(name) != 0)
            return;
        fields.push_back(name);
        if constexpr (SerializeTraits<T>::IsBasicType())
            Get(&data, sizeof(T));
        else
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        int32_t count = 0;
        Get(&count, 4);
        if (count < 0 || static_cast<size_t>(count) > m_Data.size() - m_Position)
        {
            failed = true;
            count = 0;
        }
        data.resize(static_cast<size_t>(count));
        for (auto& element : data)
            Transfer(element, "data");
    }
    void Align() { m_Position = (m_Position + 3) & ~size_t(3); }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}
    bool IsVersionSmallerOrEqual(int v) const { return m_Version <= v; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool ConvertEndianess() const { return false; }

    void Get(void* p, size_t n)
    {
        if (m_Position + n > m_Data.size())
        {
            failed = true;
            std::memset(p, 0, n);
            m_Position = m_Data.size();
            return;
        }
        std::memcpy(p, m_Data.data() + m_Position, n);
        m_Position += n;
    }
    bool AtEnd() const { return m_Position == m_Data.size(); }

    bool failed = false;
    std::vector<std::string> fields;

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Position = 0;
    int m_Version;
};
}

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
