// Transfer visitors for tests: a binary writer and reader that follow the stored layout (basic
// values as they are, arrays as a 32-bit count and their elements, alignment to 4) and record
// the field names they visit. Unlike the engine's binary visitors they can read data of an older
// stored version. References take the common stored form (TransferPPtr.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
    void SetVersion(int v) { version = v; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    void SetOptions(uint32_t options) { m_Options = options; }

    void Put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }

    std::vector<uint8_t> bytes;
    std::vector<std::string> fields;
    std::vector<uint32_t> metaFlags;
    int version = 0;
};

// Reads the given stored version; by default data as the current code writes it.
class Reader : public TransferBase
{
public:
    static constexpr int kCurrentVersion = 1 << 30;

    explicit Reader(const std::vector<uint8_t>& data, int storedVersion = kCurrentVersion) : m_Data(data), m_Version(storedVersion) {}

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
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
    bool IsVersionSmallerOrEqual(int v) const { return m_Version <= v; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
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
