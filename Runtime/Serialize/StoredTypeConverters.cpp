#include "Runtime/Serialize/StoredTypeConverters.h"

#include <type_traits>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"

namespace
{
bool s_Registered = false;

// Stored "bool" is read as its byte so that any stored value is defined.
template <class T>
using StoredRepresentation = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;

template <class Stored>
StoredRepresentation<Stored> ReadStored(ConvertingReadTransfer& transfer)
{
    StoredRepresentation<Stored> value{};
    transfer.ReadCurrentValue(value);
    return value;
}

template <class Stored, class Declared>
bool ConvertNumber(void* destination, ConvertingReadTransfer& transfer)
{
    auto stored = ReadStored<Stored>(transfer);
    Declared result;
    if constexpr (std::is_same_v<Declared, bool>)
        result = stored != 0;
    else if constexpr (std::is_floating_point_v<Declared> || std::is_floating_point_v<Stored>)
        result = static_cast<Declared>(stored);
    else if constexpr (std::is_signed_v<StoredRepresentation<Stored>>)
        result = static_cast<Declared>(static_cast<int64_t>(stored));
    else
        result = static_cast<Declared>(static_cast<uint64_t>(stored));
    memcpy(destination, &result, sizeof(result));
    return true;
}

// "bool" to "bool" keeps the stored byte as it is.
bool CopyBool(void* destination, ConvertingReadTransfer& transfer)
{
    uint8_t stored = ReadStored<bool>(transfer);
    memcpy(destination, &stored, 1);
    return true;
}

template <class Stored, int64_t NullValue>
bool ConvertClassID(void* destination, ConvertingReadTransfer& transfer)
{
    int64_t classID = static_cast<int64_t>(ReadStored<Stored>(transfer));
    const TypeRecord* type = nullptr;
    if (classID != NullValue && TypeRegistry::IsCreated())
    {
        // The registered record; the placeholder only for a ClassID no class has.
        type = TypeRegistry::FindTypeByClassID(static_cast<int32_t>(classID));
        if (type == nullptr)
            type = TypeRegistry::FindTypeOrPlaceholder(static_cast<int32_t>(classID));
    }
    memcpy(destination, &type, sizeof(type));
    return true;
}

template <class Stored>
void RegisterIntegerTargets(const char* storedName)
{
    RegisterStoredTypeConverter(storedName, "UInt64", &ConvertNumber<Stored, uint64_t>);
    RegisterStoredTypeConverter(storedName, "SInt64", &ConvertNumber<Stored, int64_t>);
    RegisterStoredTypeConverter(storedName, "int", &ConvertNumber<Stored, int32_t>);
    RegisterStoredTypeConverter(storedName, "unsigned int", &ConvertNumber<Stored, uint32_t>);
    RegisterStoredTypeConverter(storedName, "UInt16", &ConvertNumber<Stored, uint16_t>);
    RegisterStoredTypeConverter(storedName, "SInt16", &ConvertNumber<Stored, int16_t>);
    RegisterStoredTypeConverter(storedName, "UInt8", &ConvertNumber<Stored, uint8_t>);
    RegisterStoredTypeConverter(storedName, "SInt8", &ConvertNumber<Stored, int8_t>);
    if constexpr (std::is_same_v<Stored, bool>)
        RegisterStoredTypeConverter(storedName, "bool", &CopyBool);
    else
        RegisterStoredTypeConverter(storedName, "bool", &ConvertNumber<Stored, bool>);
}
} // namespace

void RegisterStoredTypeConverters()
{
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterStoredTypeConverter("float", "double", &ConvertNumber<float, double>);
    RegisterStoredTypeConverter("double", "float", &ConvertNumber<double, float>);
    RegisterStoredTypeConverter("int", "float", &ConvertNumber<int32_t, float>);
    RegisterIntegerTargets<uint64_t>("UInt64");
    RegisterIntegerTargets<int32_t>("int");
    RegisterIntegerTargets<uint32_t>("unsigned int");
    RegisterIntegerTargets<uint16_t>("UInt16");
    RegisterIntegerTargets<int16_t>("SInt16");
    RegisterIntegerTargets<uint8_t>("UInt8");
    RegisterIntegerTargets<int8_t>("SInt8");
    RegisterIntegerTargets<bool>("bool");
    RegisterStoredTypeConverter("SInt16", "Type*", &ConvertClassID<int16_t, -1>);
    RegisterStoredTypeConverter("UInt16", "Type*", &ConvertClassID<uint16_t, 65535>);
    RegisterStoredTypeConverter("int", "Type*", &ConvertClassID<int32_t, -1>);
    RegisterStoredTypeConverter("unsigned int", "Type*", &ConvertClassID<uint32_t, 4294967295LL>);
}

void ClearStoredTypeConverters()
{
    ClearStoredTypeConverterTable();
    s_Registered = true;
}
