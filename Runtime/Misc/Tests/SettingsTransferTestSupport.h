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

namespace settingstest
{
class Writer
{
public:
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        fields.push_back(name);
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

    std::vector<uint8_t> bytes;
    std::vector<std::string> fields;
    int version = 0; // the outermost node's
};

class Reader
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
