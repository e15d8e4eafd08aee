// Transfer visitors for tests: a binary writer and reader that follow the stored layout (basic
// values as they are, arrays as a 32-bit count and their elements, alignment to 4) and record
// the field names they visit. Unlike the engine's binary visitors they can read data of an older
// stored version, and fields can be made absent the way a field-by-name reader finds them
// missing. References take the common stored form (TransferPPtr.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/SerializeContainers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

namespace transfertest
{
// Raw data in field order: basic values as they are, arrays as a 32-bit count and elements.
class Writer : public TransferBase
{
public:
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        fields.push_back(name);
        offsets.push_back(bytes.size());
        metaFlags.push_back(flags);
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
    // Keeps the outermost node's version: nested types set their own afterwards.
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
    void SetOptions(uint32_t options) { m_Options = options; }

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
    std::vector<uint32_t> metaFlags;
    int version = 0; // the outermost node's
};

// Reads the given stored version; by default data as the current code writes it.
class Reader : public TransferBase
{
public:
    static constexpr int kCurrentVersion = 1 << 30;

    explicit Reader(const std::vector<uint8_t>& data, int storedVersion = kCurrentVersion) : m_Data(data), m_Version(storedVersion) {}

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
        // Every element takes at least one byte.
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
    void SetOptions(uint32_t options) { m_Options = options; }
    bool AtEnd() const { return m_Position == m_Data.size(); }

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

    bool failed = false;
    std::vector<std::string> fields;

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Position = 0;
    int m_Version;
};

} // namespace transfertest
