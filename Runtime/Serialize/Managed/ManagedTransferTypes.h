// The records of script-field serialization: transfer kinds, the per-kind handler tables, the
// field commands a script class is compiled into, and the context a handler runs on. The builder
// (ManagedCommandList.h), the runner (ManagedCommandRunner.h) and the handlers share them.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

namespace ScriptRuntime
{
struct ScriptClass;
struct ScriptField;
struct ScriptMethod;
class Array;
} // namespace ScriptRuntime

enum ManagedTransferKind : uint8_t
{
    kManagedBinaryRead = 1,
    kManagedBinaryWrite = 3,
    kManagedConvertingRead = 5,
    kManagedTypeTreeBuild = 6,
    kManagedInstanceIDRemap = 7,
};

// Kind in the low byte, variant in the high byte.
using ManagedCommandListKey = uint16_t;
enum ManagedCommandListVariant : uint8_t
{
    kManagedVariantNormal = 0,
    kManagedVariantReferencesOnly = 1,
};
constexpr ManagedCommandListKey MakeManagedCommandListKey(uint8_t kind, uint8_t variant)
{
    return static_cast<ManagedCommandListKey>(kind | (variant << 8));
}
constexpr uint8_t GetManagedKeyKind(ManagedCommandListKey key) { return static_cast<uint8_t>(key & 0xff); }
constexpr uint8_t GetManagedKeyVariant(ManagedCommandListKey key) { return static_cast<uint8_t>(key >> 8); }

struct ManagedFieldCommand;
struct ManagedFieldContext;
struct ManagedValueType;

using ManagedFieldHandler = void (*)(const ManagedFieldCommand& command, ManagedFieldContext& context);

struct ManagedTransferEntry
{
    ScriptRuntime::ScriptClass* klass = nullptr;
    ManagedFieldHandler valueHandler = nullptr;
    ManagedFieldHandler arrayHandler = nullptr;
    ManagedFieldHandler fixedBufferHandler = nullptr;
    uint32_t extraMetaFlags = 0;
    uint8_t mayHoldReferences = 0;
    // The stored form of a plain value type; null for strings, references and nested classes.
    const ManagedValueType* valueType = nullptr;
};

struct ManagedTransferTable
{
    dynamic_array<ManagedTransferEntry> entries;
    ManagedFieldHandler callbackHandler = nullptr;
    ManagedFieldHandler arrayWrapper = nullptr;
    ManagedTransferEntry nestedEntry;
    ManagedTransferEntry referenceEntry;
};

// One step of a command list: a handler and its operands (zero unless the command kind fills them).
struct ManagedFieldCommand
{
    ManagedFieldHandler handler = nullptr;
    const ScriptRuntime::ScriptField* field = nullptr;
    const char* fieldName = nullptr;
    const char* typeClassName = nullptr;
    ScriptRuntime::ScriptClass* typeClass = nullptr;
    int32_t typeCode = 0;
    int32_t fieldOffset = 0;
    uint32_t metaFlags = 0;
    // The element class for an array command, else the field's class.
    ScriptRuntime::ScriptClass* valueClass = nullptr;
    int32_t valueTypeCode = 0;
    const char* elementClassName = nullptr;
    ManagedFieldHandler elementArrayHandler = nullptr;
    int32_t subCommandCount = 0;
    uint8_t isValueType = 0;
    const ScriptRuntime::ScriptMethod* method = nullptr;
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
    const ManagedValueType* valueType = nullptr;
};

struct ManagedCommandList
{
    ManagedCommandList();
    dynamic_array<ManagedFieldCommand> commands;
    bool depthReported = false;
};

// The commands still to run: a handler that owns sub-commands moves `next` past them.
struct ManagedCommandCursor
{
    const ManagedFieldCommand* next = nullptr;
    const ManagedFieldCommand* end = nullptr;
};

// The array (or none) an element handler works on and its element count, -1 without an array.
struct ManagedArrayHolder
{
    ScriptRuntime::Array* array = nullptr;
    int32_t count = -1;
};

struct ManagedFieldContext
{
    // True for an object of its own; false for a struct embedded in an object or an array.
    bool isObject = true;
    // The object, or the container of an embedded struct.
    uint8_t* base = nullptr;
    ScriptRuntime::ScriptClass* klass = nullptr;
    // Byte position of an embedded struct inside its container; -1 for an object.
    int32_t structOffset = -1;
    ManagedCommandCursor cursor;
    void* transfer = nullptr;
    ManagedArrayHolder* arrayHolder = nullptr;

    // Field offsets of objects count the object header; those of value types start at the value.
    void* FieldAddress(int32_t fieldOffset) const
    {
        if (base == nullptr)
            return nullptr;
        return isObject ? base + fieldOffset : base + structOffset + fieldOffset;
    }
    // What a value type's method takes as its target: the struct's place, or the object.
    void* InstanceAddress() const { return isObject ? base : base + structOffset; }
};

// Per script class: every list for every key, built at once and published by compare-and-swap.
struct ManagedCommandListCache
{
    static constexpr int kMaxSlots = 9;
    struct Slot
    {
        ManagedCommandListKey key = 0;
        ManagedCommandList list;
    };
    int32_t count = 0;
    Slot slots[kMaxSlots];
};

// Where the owner of a script class's records (its script cache) keeps the published lists.
using ManagedCommandListCacheSlot = std::atomic<ManagedCommandListCache*>;
