// The handlers a command list runs, one table per transfer kind: the stored forms of the value
// types a script field may hold (basic values, engine value types, strings, engine object
// references, nested serializable classes, arrays and lists of these) and the callbacks.
// Also the command runner and the access to nested instances, arrays and lists.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/Managed/ManagedTransferTypes.h"

enum ManagedBasicKind : uint8_t
{
    kManagedBasicNone,
    kManagedBasicUInt8,
    kManagedBasicSInt8,
    kManagedBasicUInt16,
    kManagedBasicSInt16,
    kManagedBasicInt32,
    kManagedBasicUInt32,
    kManagedBasicInt64,
    kManagedBasicUInt64,
    kManagedBasicFloat,
    kManagedBasicDouble,
};

// One stored field of a compound value: a basic value or another compound, at a byte offset.
struct ManagedValueChild
{
    const char* name;
    ManagedBasicKind basic;
    const ManagedValueType* compound;
    uint16_t offset;
    uint32_t metaFlags;
    // Read as stored even from data of the other byte order (four 8-bit channels).
    bool keepByteOrder;
};

// The stored form of a value that lies inline in its field: a basic value, or a compound of
// stored fields in order.
struct ManagedValueType
{
    const char* typeName;
    ManagedBasicKind basic;
    int32_t version;
    // ORed into the value's own node.
    uint32_t nodeMetaFlags;
    // Bytes in memory and in the stream.
    int32_t byteSize;
    bool alignAfter;
    bool alignInside;
    const ManagedValueChild* children;
    int32_t childCount;
};

// Empties the table's entries and fills it with the handlers of the kind.
void FillManagedTransferTable(uint8_t kind, ManagedTransferTable& table);

// Runs the commands [begin, end) on the context's instance; handlers that own sub-commands move
// the cursor past them.
void RunManagedCommandList(const ManagedFieldCommand* begin, const ManagedFieldCommand* end, void* transfer, ManagedFieldContext& context);
// The context of a nested field's instance: the struct's place, or the object the field holds
// (a new instance made and stored when the field is empty).
ManagedFieldContext GetNestedManagedInstance(const ManagedFieldCommand& command, const ManagedFieldContext& context);

// Where an array or list field keeps its items.
struct ManagedArrayAccess
{
    // The field holding the item array: the array field itself or the list's item array.
    ScriptRuntime::Array** items = nullptr;
    // For a generic list: the list object (made when the field is empty) and its field.
    uint8_t* list = nullptr;
    uint8_t** listField = nullptr;
    // The list object was made here because the field held none.
    bool newList = false;
    ScriptRuntime::ScriptClass* elementClass = nullptr;
};
ManagedArrayAccess OpenManagedArray(const ManagedFieldContext& context, const ManagedFieldCommand& command);
ManagedArrayHolder GetManagedArray(const ManagedArrayAccess& access);
void StoreManagedArray(const ManagedArrayAccess& access, const ManagedArrayHolder& holder);
