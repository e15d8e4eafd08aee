#include "Modules/JSONSerialize/JsonWriteTransfer.h"

#include <cstdio>
#include <cstring>

// NaN and the infinities are written as bare tokens. Set through the default flags because the
// pretty writer of this library version ignores flags given as a template argument.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kJsonAlignment = 16;
constexpr size_t kReservedStackEntries = 64;

// The writers' output stream: bytes appended to an engine array.
class ByteArrayStream
{
public:
    typedef char Ch;
    explicit ByteArrayStream(dynamic_array<char>& bytes) : m_Bytes(bytes) {}
    void Put(char c) { m_Bytes.push_back(c); }
    void Flush() {}

private:
    dynamic_array<char>& m_Bytes;
};
} // namespace

void* JsonAllocator::Malloc(size_t size)
{
    return size != 0 ? DAVOR_MALLOC_ALIGNED(kMemTempAlloc, size, kJsonAlignment) : nullptr;
}

void* JsonAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return DAVOR_REALLOC_ALIGNED(kMemTempAlloc, original, newSize, kJsonAlignment);
}

void JsonAllocator::Free(void* pointer)
{
    if (pointer != nullptr)
        DAVOR_FREE(kMemTempAlloc, pointer);
}

JsonWriteTransfer::JsonWriteTransfer(uint32_t options)
    : TransferBase(options, kMemTempAlloc)
    , m_Document(&m_Allocator, 1024, &m_Allocator)
{
    m_OpenObjects.reserve(kReservedStackEntries);
    m_MetaFlagStack.reserve(kReservedStackEntries);
    m_MetaFlagStack.push_back(0);
    m_Document.SetObject();
    m_CurrentValue = &m_Document;
}

JsonWriteTransfer::~JsonWriteTransfer() = default;

void JsonWriteTransfer::AddToParent(Value& parent, const char* name, Value& value)
{
    if (parent.IsArray())
    {
        parent.PushBack(value, m_Allocator);
    }
    else if (parent.IsObject())
    {
        const char* memberName = name != nullptr ? name : "";
        Value key(memberName, static_cast<rapidjson::SizeType>(strlen(memberName)), m_Allocator);
        parent.AddMember(key, value, m_Allocator);
    }
    else
    {
        ErrorString("Unexpected node type.");
    }
}

void JsonWriteTransfer::TransferVersion(int version)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", version);
    Value key("serializedVersion", m_Allocator);
    Value value(text, static_cast<rapidjson::SizeType>(strlen(text)), m_Allocator);
    if (m_CurrentValue->IsObject())
        m_CurrentValue->AddMember(key, value, m_Allocator);
    else
        ErrorString("Unexpected node type.");
}

void JsonWriteTransfer::BeginObject(const char* name)
{
    OpenObject& entry = m_OpenObjects.emplace_back();
    if (name != nullptr)
        entry.name = name;
    entry.value.SetObject();
    m_CurrentValue = &entry.value;
}

void JsonWriteTransfer::EndObject()
{
    if (m_OpenObjects.empty())
    {
        ErrorString("JsonWriteTransfer::EndObject without a matching BeginObject.");
        return;
    }
    OpenObject& entry = m_OpenObjects.back();
    Value& parent = m_OpenObjects.size() > 1 ? m_OpenObjects[m_OpenObjects.size() - 2].value : m_Document;
    AddToParent(parent, entry.name.c_str(), entry.value);
    m_CurrentValue = &parent;
    m_OpenObjects.pop_back();
}

void JsonWriteTransfer::SetStringValue(const char* text)
{
    const char* value = text != nullptr ? text : "";
    m_CurrentValue->SetString(value, static_cast<rapidjson::SizeType>(strlen(value)), m_Allocator);
}

void JsonWriteTransfer::WriteScalar(bool value)
{
    m_CurrentValue->SetBool(value);
}

void JsonWriteTransfer::WriteScalar(uint8_t value)
{
    if ((CurrentMetaFlags() & kJsonBoolFromByte) != 0)
        m_CurrentValue->SetBool(value != 0);
    else
        m_CurrentValue->SetUint(value);
}

void JsonWriteTransfer::WriteScalar(int8_t value)
{
    m_CurrentValue->SetInt(value);
}

void JsonWriteTransfer::WriteScalar(int16_t value)
{
    m_CurrentValue->SetInt(value);
}

void JsonWriteTransfer::WriteScalar(uint16_t value)
{
    m_CurrentValue->SetUint(value);
}

void JsonWriteTransfer::WriteScalar(int32_t value)
{
    m_CurrentValue->SetInt(value);
}

void JsonWriteTransfer::WriteScalar(uint32_t value)
{
    m_CurrentValue->SetUint(value);
}

void JsonWriteTransfer::WriteScalar(int64_t value)
{
    if ((CurrentMetaFlags() & kJsonHex64) != 0)
        WriteHex64(static_cast<uint64_t>(value));
    else
        m_CurrentValue->SetInt64(value);
}

void JsonWriteTransfer::WriteScalar(uint64_t value)
{
    if ((CurrentMetaFlags() & kJsonHex64) != 0)
        WriteHex64(value);
    else
        m_CurrentValue->SetUint64(value);
}

void JsonWriteTransfer::WriteScalar(float value)
{
    m_CurrentValue->SetDouble(static_cast<double>(value));
}

void JsonWriteTransfer::WriteScalar(double value)
{
    m_CurrentValue->SetDouble(value);
}

void JsonWriteTransfer::WriteHex64(uint64_t bits)
{
    static const char kDigits[] = "0123456789abcdef";
    unsigned char bytes[8];
    memcpy(bytes, &bits, sizeof(bytes)); // memory order: least significant byte first
    char text[17];
    for (int i = 0; i < 8; ++i)
    {
        text[i * 2] = kDigits[bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[bytes[i] & 0xf];
    }
    text[16] = '\0';
    SetStringValue(text);
}

void JsonWriteTransfer::OutputToString(core::string& output, int pretty) const
{
    dynamic_array<char> bytes(kMemTempAlloc);
    ByteArrayStream stream(bytes);
    using Encoding = rapidjson::UTF8<>;
    if ((pretty & 1) != 0)
    {
        rapidjson::PrettyWriter<ByteArrayStream, Encoding, Encoding, JsonAllocator> writer(stream);
        writer.SetIndent(' ', 4);
        m_Document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<ByteArrayStream, Encoding, Encoding, JsonAllocator> writer(stream);
        m_Document.Accept(writer);
    }
    output.assign(bytes.data(), bytes.size());
}
