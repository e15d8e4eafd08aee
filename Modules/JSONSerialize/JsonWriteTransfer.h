// The engine's JSON writer: a transfer visitor that turns every field a type describes into a
// member of a JSON object (arrays for containers, nested objects for compound types), then
// renders the document compactly or pretty-printed. Used for device descriptions, crash reports,
// analytics events and the script API's JSON conversion.
#pragma once

#include <cstdint>
#include <type_traits>

#include <rapidjson/document.h>

#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// Values allocate through the engine under "TempAlloc", 16-byte aligned; each frees its own.
class JsonAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* pointer);
};

enum JsonWriteMetaFlags : uint32_t
{
    kJsonBoolFromByte = 0x00000100,      // an 8-bit value is written as true/false
    kJsonSkippableField = 0x00080000,    // skipped under kJsonSkipMarkedFields
    kJsonHex64 = 0x01000000,             // 64-bit integers as 16 hex digits in memory order
};

enum JsonWriteOptions : uint32_t
{
    kJsonObjectReferencesAsFileIDs = 0x0001,
    kJsonSkipMarkedFields = 0x0002,
    kJsonNoSerializationCallbacks = 0x0080,
    kJsonFromScriptConversion = 0x4000,
};

class JsonWriteTransfer : public TransferBase
{
public:
    using Value = rapidjson::GenericValue<rapidjson::UTF8<>, JsonAllocator>;
    using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonAllocator, JsonAllocator>;

    explicit JsonWriteTransfer(uint32_t options = 0);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    bool IsWriting() const { return true; }
    void Align() {}
    // A description's version becomes its "serializedVersion" member.
    void SetVersion(int version) { TransferVersion(version); }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        WriteField(name, flags, [&] { WriteValue(data); });
    }
    template <class T>
    void TransferField(T& data, const char* name, uint32_t flags = 0)
    {
        Transfer(data, name, static_cast<TransferMetaFlags>(flags));
    }
    // Any sequence container (begin/end) as a JSON array.
    template <class Container>
    void TransferArray(Container& data, const char* name, uint32_t flags = 0)
    {
        WriteField(name, static_cast<TransferMetaFlags>(flags), [&] { TransferSTLStyleArray(data); });
    }
    // Called by container descriptions: the value being written becomes an array of the elements.
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags = kNoTransferFlags)
    {
        m_CurrentValue->SetArray();
        for (auto& element : data)
            Transfer(element, "data");
    }

    void TransferVersion(int version);
    void BeginObject(const char* name);
    void EndObject();
    // Replaces the value being written with a copy of the text.
    void SetStringValue(const char* text);
    // Bit 0 of `pretty` selects pretty printing (4 spaces a level); otherwise no white space.
    void OutputToString(core::string& output, int pretty = 0) const;

private:
    struct OpenObject
    {
        Value value;
        core::string name;
    };

    template <class Produce>
    void WriteField(const char* name, TransferMetaFlags flags, Produce produce)
    {
        if ((static_cast<uint32_t>(flags) & kJsonSkippableField) != 0 && HasOption(kJsonSkipMarkedFields))
            return;
        m_MetaFlagStack.push_back(static_cast<uint32_t>(flags) | m_MetaFlagStack.back());
        Value* parent = m_CurrentValue;
        Value local(rapidjson::kObjectType);
        m_CurrentValue = &local;
        produce();
        AddToParent(*parent, name, local);
        m_MetaFlagStack.pop_back();
        m_CurrentValue = parent;
    }

    template <class T>
    void WriteValue(T& data)
    {
        if constexpr (std::is_same_v<T, core::string>)
            SetStringValue(data.c_str());
        else if constexpr (std::is_same_v<T, ConstantString>)
            SetStringValue(data.c_str());
        else if constexpr (std::is_arithmetic_v<T>)
            WriteScalar(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    void WriteScalar(bool value);
    void WriteScalar(char value) { WriteScalar(static_cast<int8_t>(value)); }
    void WriteScalar(uint8_t value);
    void WriteScalar(int8_t value);
    void WriteScalar(int16_t value);
    void WriteScalar(uint16_t value);
    void WriteScalar(int32_t value);
    void WriteScalar(uint32_t value);
    void WriteScalar(int64_t value);
    void WriteScalar(uint64_t value);
    void WriteScalar(float value);
    void WriteScalar(double value);
    void WriteHex64(uint64_t bits);
    uint32_t CurrentMetaFlags() const { return m_MetaFlagStack.back(); }

    void AddToParent(Value& parent, const char* name, Value& value);

    dynamic_array<OpenObject> m_OpenObjects{kMemTempAlloc};
    dynamic_array<uint32_t> m_MetaFlagStack{kMemTempAlloc};
    Value* m_CurrentValue;
    JsonAllocator m_Allocator;
    Document m_Document;
};
