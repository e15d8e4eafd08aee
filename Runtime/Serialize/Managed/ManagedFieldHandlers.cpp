#include "Runtime/Serialize/Managed/ManagedFieldHandlers.h"

#include <cstring>
#include <type_traits>

#include "Platform/ScriptRuntime/ScriptList.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/Managed/ManagedScriptClasses.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions/TransferAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferValueTypes.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

using ScriptRuntime::Array;
using ScriptRuntime::ScriptClass;

// The native value behind a DavorEngine.RectOffset script object: four 32-bit edges.
struct ManagedRectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
};

template <>
struct SerializeTraits<ManagedRectOffset> : SerializeTraitsBase<ManagedRectOffset>
{
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    static void Transfer(ManagedRectOffset& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Left, "m_Left");
        transfer.Transfer(data.m_Right, "m_Right");
        transfer.Transfer(data.m_Top, "m_Top");
        transfer.Transfer(data.m_Bottom, "m_Bottom");
    }
};

namespace
{
// The runtime's generic list keeps its item array right after the header and its size after it.
constexpr size_t kListItemsOffset = ScriptRuntime::kObjectHeaderSize;
constexpr size_t kListSizeOffset = ScriptRuntime::kObjectHeaderSize + sizeof(void*);
static_assert(sizeof(ScriptRuntime::List<int32_t>) == kListSizeOffset + 2 * sizeof(int32_t));

// Elements without stored bytes: more than this many in one array is refused as corrupt.
constexpr int32_t kMaxEmptyElementCount = 1 << 16;

// ---- Stored forms of the value types ---------------------------------------------------------
#define BASIC_TYPE(Name, TypeString, Kind, Size, AlignAfter) \
    const ManagedValueType Name = {TypeString, Kind, 0, 0, Size, AlignAfter, false, nullptr, 0};
BASIC_TYPE(kInt32Type, "int", kManagedBasicInt32, 4, false)
BASIC_TYPE(kUInt8Type, "UInt8", kManagedBasicUInt8, 1, true)
BASIC_TYPE(kFloatType, "float", kManagedBasicFloat, 4, false)
BASIC_TYPE(kSInt16Type, "SInt16", kManagedBasicSInt16, 2, true)
BASIC_TYPE(kSInt64Type, "SInt64", kManagedBasicInt64, 8, false)
BASIC_TYPE(kUInt16Type, "UInt16", kManagedBasicUInt16, 2, true)
BASIC_TYPE(kSInt8Type, "SInt8", kManagedBasicSInt8, 1, true)
BASIC_TYPE(kUInt32Type, "unsigned int", kManagedBasicUInt32, 4, false)
BASIC_TYPE(kUInt64Type, "UInt64", kManagedBasicUInt64, 8, false)
BASIC_TYPE(kDoubleType, "double", kManagedBasicDouble, 8, false)
#undef BASIC_TYPE

constexpr uint32_t kFlow = 0x200000;
#define COMPOUND_TYPE(Name, TypeString, Version, NodeFlags, Size, AlignInside, Children) \
    const ManagedValueType Name = {TypeString, kManagedBasicNone, Version, NodeFlags, Size, false, AlignInside, Children, \
                                   static_cast<int32_t>(sizeof(Children) / sizeof(Children[0]))};
#define FLOAT(Name, Offset) {Name, kManagedBasicFloat, nullptr, Offset, 0, false}
#define INT(Name, Offset) {Name, kManagedBasicInt32, nullptr, Offset, 0, false}

const ManagedValueChild kVector2Children[] = {FLOAT("x", 0), FLOAT("y", 4)};
const ManagedValueChild kVector3Children[] = {FLOAT("x", 0), FLOAT("y", 4), FLOAT("z", 8)};
const ManagedValueChild kVector4Children[] = {FLOAT("x", 0), FLOAT("y", 4), FLOAT("z", 8), FLOAT("w", 12)};
const ManagedValueChild kInt2Children[] = {INT("x", 0), INT("y", 4)};
const ManagedValueChild kInt3Children[] = {INT("x", 0), INT("y", 4), INT("z", 8)};
const ManagedValueChild kColorChildren[] = {{"r", kManagedBasicFloat, nullptr, 0, 1, false}, {"g", kManagedBasicFloat, nullptr, 4, 1, false},
                                            {"b", kManagedBasicFloat, nullptr, 8, 1, false}, {"a", kManagedBasicFloat, nullptr, 12, 1, false}};
const ManagedValueChild kRectChildren[] = {FLOAT("x", 0), FLOAT("y", 4), FLOAT("width", 8), FLOAT("height", 12)};
const ManagedValueChild kRectIntChildren[] = {INT("x", 0), INT("y", 4), INT("width", 8), INT("height", 12)};
// Stored row after row; memory holds the matrix column after column.
const ManagedValueChild kMatrixChildren[] = {
    FLOAT("e00", 0), FLOAT("e01", 16), FLOAT("e02", 32), FLOAT("e03", 48), FLOAT("e10", 4), FLOAT("e11", 20), FLOAT("e12", 36), FLOAT("e13", 52),
    FLOAT("e20", 8), FLOAT("e21", 24), FLOAT("e22", 40), FLOAT("e23", 56), FLOAT("e30", 12), FLOAT("e31", 28), FLOAT("e32", 44), FLOAT("e33", 60)};
const ManagedValueChild kColor32Children[] = {{"rgba", kManagedBasicUInt32, nullptr, 0, 1, true}};
const ManagedValueChild kLayerMaskChildren[] = {{"m_Bits", kManagedBasicUInt32, nullptr, 0, 0x400001, false}};
const ManagedValueChild kPropertyNameChildren[] = {INT("id", 0)};

COMPOUND_TYPE(kVector2Type, "Vector2f", 0, kFlow, 8, false, kVector2Children)
COMPOUND_TYPE(kVector3Type, "Vector3f", 0, kFlow, 12, false, kVector3Children)
COMPOUND_TYPE(kVector4Type, "Vector4f", 0, kFlow, 16, false, kVector4Children)
COMPOUND_TYPE(kQuaternionType, "Quaternionf", 0, kFlow, 16, false, kVector4Children)
COMPOUND_TYPE(kVector2IntType, "int2_storage", 0, kFlow, 8, false, kInt2Children)
COMPOUND_TYPE(kVector3IntType, "int3_storage", 0, kFlow, 12, false, kInt3Children)
COMPOUND_TYPE(kColorType, "ColorRGBA", 0, kFlow, 16, false, kColorChildren)
COMPOUND_TYPE(kRectType, "Rectf", 2, 0, 16, false, kRectChildren)
COMPOUND_TYPE(kRectIntType, "RectInt", 0, 0, 16, false, kRectIntChildren)
COMPOUND_TYPE(kMatrixType, "Matrix4x4f", 0, 0, 64, false, kMatrixChildren)
COMPOUND_TYPE(kColor32Type, "ColorRGBA", 2, 0, 4, false, kColor32Children)
COMPOUND_TYPE(kLayerMaskType, "BitField", 2, 0, 4, false, kLayerMaskChildren)
COMPOUND_TYPE(kPropertyNameType, "string", 0, 0, 4, true, kPropertyNameChildren)

const ManagedValueChild kBoundsChildren[] = {{"m_Center", kManagedBasicNone, &kVector3Type, 0, 0, false},
                                             {"m_Extent", kManagedBasicNone, &kVector3Type, 12, 0, false}};
const ManagedValueChild kBoundsIntChildren[] = {{"m_Position", kManagedBasicNone, &kVector3IntType, 0, 0, false},
                                                {"m_Size", kManagedBasicNone, &kVector3IntType, 12, 0, false}};
COMPOUND_TYPE(kBoundsType, "AABB", 0, 0, 24, false, kBoundsChildren)
COMPOUND_TYPE(kBoundsIntType, "BoundsInt", 0, 0, 24, false, kBoundsIntChildren)
#undef FLOAT
#undef INT
#undef COMPOUND_TYPE

enum EntryForm : uint8_t
{
    kFormValue,
    kFormString,
    // Script classes whose values live in native objects.
    kFormCurve,
    kFormGradient,
    kFormRectOffset,
};

// The registered types in their order; classes that are not registered get no entry.
struct RegisteredType
{
    const char* nameSpace;
    const char* name;
    EntryForm form;
    const ManagedValueType* valueType;
    uint32_t extraMetaFlags;
};
const RegisteredType kRegisteredTypes[] = {
    {"System", "Int32", kFormValue, &kInt32Type, 0},
    {"System", "Boolean", kFormValue, &kUInt8Type, 0x100},
    {"System", "Single", kFormValue, &kFloatType, 0},
    {"System", "String", kFormString, nullptr, 0},
    {"DavorEngine", "Vector3", kFormValue, &kVector3Type, 0},
    {"DavorEngine", "Vector3Int", kFormValue, &kVector3IntType, 0},
    {"DavorEngine", "Vector2", kFormValue, &kVector2Type, 0},
    {"DavorEngine", "Vector2Int", kFormValue, &kVector2IntType, 0},
    {"DavorEngine", "Quaternion", kFormValue, &kQuaternionType, 0},
    {"DavorEngine", "Color", kFormValue, &kColorType, 0},
    {"DavorEngine", "Bounds", kFormValue, &kBoundsType, 0},
    {"DavorEngine", "BoundsInt", kFormValue, &kBoundsIntType, 0},
    {"System", "Byte", kFormValue, &kUInt8Type, 0},
    {"System", "Int16", kFormValue, &kSInt16Type, 0},
    {"System", "Int64", kFormValue, &kSInt64Type, 0},
    {"System", "Char", kFormValue, &kUInt16Type, 0x2000000},
    {"DavorEngine", "Vector4", kFormValue, &kVector4Type, 0},
    {"DavorEngine", "Rect", kFormValue, &kRectType, 0},
    {"DavorEngine", "RectInt", kFormValue, &kRectIntType, 0},
    {"DavorEngine", "Matrix4x4", kFormValue, &kMatrixType, 0},
    {"DavorEngine", "Color32", kFormValue, &kColor32Type, 0},
    {"DavorEngine", "LayerMask", kFormValue, &kLayerMaskType, 0},
    {"DavorEngine", "PropertyName", kFormValue, &kPropertyNameType, 0},
    {"DavorEngine", "AnimationCurve", kFormCurve, nullptr, 0},
    {"DavorEngine", "Gradient", kFormGradient, nullptr, 0},
    {"DavorEngine", "RectOffset", kFormRectOffset, nullptr, 0},
    {"System", "SByte", kFormValue, &kSInt8Type, 0},
    {"System", "UInt16", kFormValue, &kUInt16Type, 0},
    {"System", "UInt32", kFormValue, &kUInt32Type, 0},
    {"System", "UInt64", kFormValue, &kUInt64Type, 0},
    {"System", "Double", kFormValue, &kDoubleType, 0},
};

// ---- Visitor access --------------------------------------------------------------------------
template <class TF>
TF& Visitor(const ManagedFieldContext& context)
{
    return *static_cast<TF*>(context.transfer);
}

template <class TF> constexpr bool kIsBinaryRead = std::is_same_v<TF, BinaryReadTransfer>;
template <class TF> constexpr bool kIsBinaryWrite = std::is_same_v<TF, BinaryWriteTransfer>;
template <class TF> constexpr bool kIsConverting = std::is_same_v<TF, ConvertingReadTransfer>;
template <class TF> constexpr bool kIsTypeTree = std::is_same_v<TF, TypeTreeBuildTransfer>;
template <class TF> constexpr bool kIsRemap = std::is_same_v<TF, InstanceIDRemapTransfer>;

TransferMetaFlags Flags(uint32_t flags)
{
    return static_cast<TransferMetaFlags>(flags);
}

template <class F>
void WithBasic(ManagedBasicKind kind, void* address, F&& function)
{
    switch (kind)
    {
    case kManagedBasicUInt8: function(static_cast<uint8_t*>(address)); break;
    case kManagedBasicSInt8: function(static_cast<int8_t*>(address)); break;
    case kManagedBasicUInt16: function(static_cast<uint16_t*>(address)); break;
    case kManagedBasicSInt16: function(static_cast<int16_t*>(address)); break;
    case kManagedBasicInt32: function(static_cast<int32_t*>(address)); break;
    case kManagedBasicUInt32: function(static_cast<uint32_t*>(address)); break;
    case kManagedBasicInt64: function(static_cast<int64_t*>(address)); break;
    case kManagedBasicUInt64: function(static_cast<uint64_t*>(address)); break;
    case kManagedBasicFloat: function(static_cast<float*>(address)); break;
    case kManagedBasicDouble: function(static_cast<double*>(address)); break;
    case kManagedBasicNone: break;
    }
}

template <class TF>
void TransferBasic(TF& transfer, ManagedBasicKind kind, void* address, const char* name, uint32_t metaFlags, bool keepByteOrder)
{
    WithBasic(kind, address, [&](auto* value) {
        transfer.Transfer(*value, name, Flags(metaFlags));
        if constexpr (kIsConverting<TF>)
            if (keepByteOrder && transfer.ConvertEndianess())
                ConvertingReadTransfer::SwapBytes(*value);
    });
}

// Masks stored before the layer count grew: layer 5 set means the layers above 15 are set too.
void UpgradeLayerMask(uint8_t* address)
{
    uint32_t bits;
    std::memcpy(&bits, address, sizeof(bits));
    if ((bits & 0x20u) != 0)
        bits |= 0xFFFF0000u;
    std::memcpy(address, &bits, sizeof(bits));
}

// One value of a stored form at an address, under any visitor. Array elements lie packed: the
// alignment that follows a lone small value follows their array instead.
template <class TF>
void TransferValue(TF& transfer, const ManagedValueType& type, uint8_t* address, const char* name, uint32_t metaFlags,
                   bool arrayElement = false)
{
    if (type.basic != kManagedBasicNone)
    {
        TransferBasic(transfer, type.basic, address, name, metaFlags, false);
        if (type.alignAfter && !arrayElement)
            transfer.Align();
        return;
    }
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        StoredTypeConverter converter = nullptr;
        if constexpr (kIsTypeTree<TF>)
        {
            transfer.BeginField(name, type.typeName, address, Flags(metaFlags));
            if (type.version > 1)
                transfer.SetVersion(type.version);
            if (type.nodeMetaFlags != 0)
                transfer.AddMetaFlag(Flags(type.nodeMetaFlags));
        }
        else if constexpr (kIsConverting<TF>)
        {
            const int answer = transfer.BeginField(name, type.typeName, &converter, true);
            if (answer == ConvertingReadTransfer::kNotFound)
                return;
            if (type.version > 1)
                transfer.SetVersion(type.version);
        }
        for (int32_t i = 0; i < type.childCount; ++i)
        {
            const ManagedValueChild& child = type.children[i];
            if (child.compound != nullptr)
                TransferValue(transfer, *child.compound, address + child.offset, child.name, child.metaFlags);
            else
                TransferBasic(transfer, child.basic, address + child.offset, child.name, child.metaFlags, child.keepByteOrder);
        }
        if constexpr (kIsConverting<TF>)
            if (&type == &kLayerMaskType && transfer.IsVersionSmallerOrEqual(1))
                UpgradeLayerMask(address);
        if (type.alignInside)
            transfer.Align();
        if constexpr (kIsTypeTree<TF> || kIsConverting<TF>)
            transfer.EndField();
        if (type.alignAfter && !arrayElement)
            transfer.Align();
    }
}

// Zeroed scratch space on the collected heap, for describing values that no instance holds.
uint8_t* Scratch(size_t size)
{
    return static_cast<uint8_t*>(ScriptRuntime::AllocateGCMemory(size < 16 ? 16 : size, false));
}

uint8_t* ElementAddress(Array* array, int32_t index, int32_t elementSize)
{
    return static_cast<uint8_t*>(array->GetData()) + static_cast<size_t>(index) * static_cast<size_t>(elementSize);
}

// The holder's array, replaced by a new one of the element class when its length is not count.
void ResizeHolder(ManagedArrayHolder& holder, ScriptClass* elementClass, int32_t count)
{
    if (holder.array != nullptr && holder.count == count)
        return;
    holder.array = ScriptRuntime::NewArrayUnchecked(elementClass, count);
    holder.count = count;
}

ScriptRuntime::Object* NewInstance(ScriptClass* klass)
{
    return reinterpret_cast<ScriptRuntime::Object*>(CreateScriptingObject(reinterpret_cast<ScriptingClassPtr>(klass)));
}

ScriptRuntime::Object*& ObjectSlot(void* address)
{
    return *static_cast<ScriptRuntime::Object**>(address);
}

int32_t HolderCount(const ManagedArrayHolder& holder)
{
    return holder.array != nullptr && holder.count > 0 ? holder.count : 0;
}

// An array's element count under a binary read: refused (0) when it cannot fit in what is left.
int32_t ReadElementCount(BinaryReadTransfer& transfer, size_t minimumElementSize)
{
    if (minimumElementSize > 0)
        return transfer.ReadCount(minimumElementSize);
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (count < 0 || count > kMaxEmptyElementCount)
    {
        transfer.GetCachedReader().MarkCorrupted();
        return 0;
    }
    return count;
}

// A stored "vector" field read element by element into a temporary, so that only a field that was
// really read changes the instance. False when the field is absent or could not be read.
template <class E, class ReadElement>
bool ReadStoredVector(ConvertingReadTransfer& transfer, const char* fieldName, dynamic_array<E>& elements,
                      const E& initial, ReadElement&& readElement)
{
    StoredTypeConverter converter = nullptr;
    if (transfer.BeginField(fieldName, "vector", &converter, true) == ConvertingReadTransfer::kNotFound)
        return false;
    int32_t count = 0;
    if (transfer.BeginArrayField("Array", "Array", count))
    {
        elements.resize_initialized(static_cast<size_t>(count), initial);
        for (E& element : elements)
            readElement(element);
        transfer.EndArrayField();
    }
    transfer.EndField();
    return transfer.DidReadLastField();
}

// ---- Plain value types ------------------------------------------------------------------------
template <class TF>
void ValueHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    uint8_t* address = static_cast<uint8_t*>(context.FieldAddress(command.fieldOffset));
    if (address == nullptr)
        address = Scratch(static_cast<size_t>(command.valueType->byteSize));
    TransferValue(Visitor<TF>(context), *command.valueType, address, command.fieldName, command.metaFlags);
}

// A "vector" of plain values: count, elements, alignment (twice after 1- and 2-byte elements).
// The elements live at `elements` (count of them) for the writer; readers get them through
// `place`, which returns where element i goes once the stored count is known (null: drop it).
// Returns the stored count when one was read, -1 otherwise.
template <class TF, class Place>
int32_t TransferValueVector(TF& transfer, const ManagedFieldCommand& command, uint8_t* elements, int32_t count, Place&& place)
{
    const ManagedValueType& type = *command.valueType;
    const int32_t size = type.byteSize;
    const bool small = type.basic != kManagedBasicNone && size <= 2;
    int32_t read = -1;
    if constexpr (kIsBinaryWrite<TF>)
    {
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < count; ++i)
            TransferValue(transfer, type, elements + static_cast<size_t>(i) * static_cast<size_t>(size), "data", 0, true);
        transfer.Align();
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        read = transfer.ReadCount(static_cast<size_t>(size));
        uint8_t* drop = nullptr;
        for (int32_t i = 0; i < read; ++i)
        {
            uint8_t* at = place(read, i);
            if (at == nullptr)
                at = drop != nullptr ? drop : (drop = Scratch(static_cast<size_t>(size)));
            TransferValue(transfer, type, at, "data", 0, true);
        }
        transfer.Align();
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(command.fieldName, "vector", elements, Flags(command.metaFlags));
        transfer.BeginArrayField("Array", "Array", nullptr, kNoTransferFlags);
        TransferValue(transfer, type, Scratch(static_cast<size_t>(size)), "data", 0, true);
        transfer.EndArrayField();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        // Read into a temporary first: only a field that was read changes the instance.
        StoredTypeConverter converter = nullptr;
        if (transfer.BeginField(command.fieldName, "vector", &converter, true) == ConvertingReadTransfer::kNotFound)
            return -1;
        int32_t stored = 0;
        dynamic_array<uint8_t> temporary(kMemTempAlloc);
        if (transfer.BeginArrayField("Array", "Array", stored))
        {
            temporary.resize_initialized(static_cast<size_t>(stored) * static_cast<size_t>(size), 0);
            for (int32_t i = 0; i < stored; ++i)
                TransferValue(transfer, type, temporary.data() + static_cast<size_t>(i) * static_cast<size_t>(size), "data", 0, true);
            transfer.EndArrayField();
        }
        transfer.EndField();
        if (!transfer.DidReadLastField())
            return -1;
        read = stored;
        for (int32_t i = 0; i < stored; ++i)
            if (uint8_t* at = place(stored, i))
                std::memcpy(at, temporary.data() + static_cast<size_t>(i) * static_cast<size_t>(size), static_cast<size_t>(size));
    }
    if (small)
        transfer.Align();
    return read;
}

template <class TF>
void ValueArrayHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    ManagedArrayHolder& holder = *context.arrayHolder;
    const int32_t size = command.valueType->byteSize;
    const int32_t count = HolderCount(holder);
    uint8_t* elements = count > 0 ? static_cast<uint8_t*>(holder.array->GetData()) : nullptr;
    const int32_t read = TransferValueVector(Visitor<TF>(context), command, elements, count, [&](int32_t stored, int32_t index) {
        if (index == 0)
            ResizeHolder(holder, command.valueClass, stored);
        return ElementAddress(holder.array, index, size);
    });
    // A stored count of 0 places nothing but still empties the array.
    if (read >= 0)
        ResizeHolder(holder, command.valueClass, read);
}

// A buffer of fixed capacity inside a struct, stored as a "vector": stored elements beyond the
// capacity are dropped, buffer elements beyond the stored count keep their values.
template <class TF>
void FixedBufferHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    const int32_t size = command.valueType->byteSize;
    const int32_t capacity = size > 0 ? static_cast<int32_t>(command.typeClass->instanceSize) / size : 0;
    uint8_t* buffer = static_cast<uint8_t*>(context.FieldAddress(command.fieldOffset));
    if (buffer == nullptr)
        buffer = Scratch(command.typeClass->instanceSize);
    TransferValueVector(Visitor<TF>(context), command, buffer, capacity, [&](int32_t, int32_t index) -> uint8_t* {
        return index < capacity ? buffer + static_cast<size_t>(index) * static_cast<size_t>(size) : nullptr;
    });
}

// ---- Strings ----------------------------------------------------------------------------------
template <class TF>
void TransferString(TF& transfer, ScriptRuntime::Object*& slot, const char* name, uint32_t metaFlags, uint8_t* address)
{
    core::string text;
    if constexpr (kIsBinaryWrite<TF>)
    {
        text = ScriptingStringToCoreString(reinterpret_cast<ScriptingObjectPtr>(slot));
        transfer.Transfer(text, name, Flags(metaFlags));
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        transfer.Transfer(text, name, Flags(metaFlags));
        slot = ScriptRuntime::NewString(text.c_str(), text.size());
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(name, "string", address, Flags(metaFlags));
        SerializeTraits<core::string>::Transfer(text, transfer);
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        transfer.Transfer(text, name, Flags(metaFlags));
        if (transfer.DidReadLastField())
            slot = ScriptRuntime::NewString(text.c_str(), text.size());
    }
}

template <class TF>
void StringHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    uint8_t* address = static_cast<uint8_t*>(context.FieldAddress(command.fieldOffset));
    if (address == nullptr)
        address = Scratch(sizeof(void*));
    TransferString(Visitor<TF>(context), ObjectSlot(address), command.fieldName, command.metaFlags, address);
}

template <class TF>
void StringArrayHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    ManagedArrayHolder& holder = *context.arrayHolder;
    constexpr int32_t kSize = static_cast<int32_t>(sizeof(void*));
    if constexpr (kIsBinaryWrite<TF>)
    {
        int32_t count = HolderCount(holder);
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < count; ++i)
            TransferString(transfer, ObjectSlot(ElementAddress(holder.array, i, kSize)), "data", 0, nullptr);
        transfer.Align();
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        const int32_t count = transfer.ReadCount(4);
        ResizeHolder(holder, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
            TransferString(transfer, ObjectSlot(ElementAddress(holder.array, i, kSize)), "data", 0, nullptr);
        transfer.Align();
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(command.fieldName, "vector", nullptr, Flags(command.metaFlags));
        transfer.BeginArrayField("Array", "Array", nullptr, kNoTransferFlags);
        ScriptRuntime::Object* none = nullptr;
        TransferString(transfer, none, "data", 0, nullptr);
        transfer.EndArrayField();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        dynamic_array<core::string> texts(kMemTempAlloc);
        if (!ReadStoredVector(transfer, command.fieldName, texts, core::string(),
                              [&](core::string& text) { transfer.Transfer(text, "data"); }))
            return;
        const int32_t count = static_cast<int32_t>(texts.size());
        ResizeHolder(holder, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
            ObjectSlot(ElementAddress(holder.array, i, kSize)) =
                ScriptRuntime::NewString(texts[static_cast<size_t>(i)].c_str(), texts[static_cast<size_t>(i)].size());
    }
}

// ---- Values that live in native objects ---------------------------------------------------------
// A curve, gradient or rectangle offset script object keeps its native value behind its pointer
// field "m_Ptr", which its parameterless constructor fills.
template <class T>
struct NativeBinding
{
    static inline int32_t s_PointerOffset = -1;
    // The fewest bytes one value takes in a binary stream, to bound element counts.
    static constexpr size_t kMinimumStoredSize = std::is_same_v<T, AnimationCurve> ? 16 : std::is_same_v<T, Gradient> ? 168 : 16;
};

template <class T>
T* NativeOf(ScriptRuntime::Object* object)
{
    const int32_t offset = NativeBinding<T>::s_PointerOffset;
    if (object == nullptr || offset < 0)
        return nullptr;
    return *reinterpret_cast<T**>(reinterpret_cast<uint8_t*>(object) + offset);
}

// The object in the slot, or a new one stored there; its native value receives the value.
template <class T>
void StoreNative(ScriptRuntime::Object*& slot, ScriptClass* klass, const T& value)
{
    if (slot == nullptr)
        slot = NewInstance(klass);
    if (T* native = NativeOf<T>(slot))
        *native = value;
}

// The value to write for a slot: its object's, or that of a new object (not stored) when empty.
template <class T>
T NativeValueToWrite(ScriptRuntime::Object* object, ScriptClass* klass)
{
    if (object == nullptr)
        object = NewInstance(klass);
    const T* native = NativeOf<T>(object);
    return native != nullptr ? *native : T();
}

template <class TF, class T>
void NativeValueHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    uint8_t* address = static_cast<uint8_t*>(context.FieldAddress(command.fieldOffset));
    if (address == nullptr)
        address = Scratch(sizeof(void*));
    ScriptRuntime::Object*& slot = ObjectSlot(address);
    if constexpr (kIsBinaryWrite<TF>)
    {
        T value = NativeValueToWrite<T>(slot, command.typeClass);
        transfer.Transfer(value, command.fieldName, Flags(command.metaFlags));
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        T value;
        transfer.Transfer(value, command.fieldName, Flags(command.metaFlags));
        StoreNative(slot, command.typeClass, value);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        T value;
        transfer.BeginField(command.fieldName, SerializeTraits<T>::GetTypeString(), address, Flags(command.metaFlags));
        SerializeTraits<T>::Transfer(value, transfer);
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        // Stored fields that are missing keep the native defaults.
        T value;
        transfer.Transfer(value, command.fieldName, Flags(command.metaFlags));
        if (transfer.DidReadLastField())
            StoreNative(slot, command.typeClass, value);
    }
    else if constexpr (kIsRemap<TF>)
    {
        // Holds no references; an empty field still receives its object, as in every other kind.
        if (slot == nullptr)
            slot = NewInstance(command.typeClass);
    }
}

template <class TF, class T>
void NativeArrayHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    ManagedArrayHolder& holder = *context.arrayHolder;
    constexpr int32_t kSize = static_cast<int32_t>(sizeof(void*));
    // Fills the holder's elements from the values read, a new object for each empty element.
    auto store = [&](dynamic_array<T>& values) {
        const int32_t count = static_cast<int32_t>(values.size());
        ResizeHolder(holder, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
            StoreNative(ObjectSlot(ElementAddress(holder.array, i, kSize)), command.valueClass, values[static_cast<size_t>(i)]);
    };
    if constexpr (kIsBinaryWrite<TF>)
    {
        int32_t count = HolderCount(holder);
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptRuntime::Object* element = ObjectSlot(ElementAddress(holder.array, i, kSize));
            T value = element != nullptr && NativeOf<T>(element) != nullptr ? *NativeOf<T>(element) : T();
            transfer.Transfer(value, "data");
        }
        transfer.Align();
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        const int32_t count = transfer.ReadCount(NativeBinding<T>::kMinimumStoredSize);
        dynamic_array<T> values(kMemTempAlloc);
        values.resize(static_cast<size_t>(count));
        for (T& value : values)
            transfer.Transfer(value, "data");
        transfer.Align();
        store(values);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        T sample;
        transfer.BeginField(command.fieldName, "vector", nullptr, Flags(command.metaFlags));
        transfer.BeginArrayField("Array", "Array", nullptr, kNoTransferFlags);
        transfer.Transfer(sample, "data");
        transfer.EndArrayField();
        transfer.Align();
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        dynamic_array<T> values(kMemTempAlloc);
        if (ReadStoredVector(transfer, command.fieldName, values, T(), [&](T& value) { transfer.Transfer(value, "data"); }))
            store(values);
    }
}

template <class TF>
void SetNativeHandlers(ManagedTransferEntry& entry, EntryForm form)
{
    switch (form)
    {
    case kFormCurve:
        entry.valueHandler = &NativeValueHandler<TF, AnimationCurve>;
        entry.arrayHandler = &NativeArrayHandler<TF, AnimationCurve>;
        break;
    case kFormGradient:
        entry.valueHandler = &NativeValueHandler<TF, Gradient>;
        entry.arrayHandler = &NativeArrayHandler<TF, Gradient>;
        break;
    case kFormRectOffset:
        entry.valueHandler = &NativeValueHandler<TF, ManagedRectOffset>;
        entry.arrayHandler = &NativeArrayHandler<TF, ManagedRectOffset>;
        break;
    default: break;
    }
}

// Where the class keeps its native pointer; false when it has no "m_Ptr" field to serve.
bool BindNativeClass(const ScriptClass* klass, EntryForm form)
{
    const ScriptRuntime::ScriptField* pointer = ScriptRuntime::FindField(klass, "m_Ptr");
    if (pointer == nullptr || klass->IsValueType())
        return false;
    const int32_t offset = static_cast<int32_t>(pointer->offset);
    switch (form)
    {
    case kFormCurve: NativeBinding<AnimationCurve>::s_PointerOffset = offset; break;
    case kFormGradient: NativeBinding<Gradient>::s_PointerOffset = offset; break;
    case kFormRectOffset: NativeBinding<ManagedRectOffset>::s_PointerOffset = offset; break;
    default: return false;
    }
    return true;
}

// ---- Engine object references -----------------------------------------------------------------
core::string ReferenceTypeName(const char* className)
{
    core::string name("PPtr<$");
    name += className != nullptr ? className : "";
    name += ">";
    return name;
}

ScriptRuntime::Object* Resolve(InstanceID id, ScriptClass* fieldClass, uint32_t options)
{
    return reinterpret_cast<ScriptRuntime::Object*>(ResolveManagedReference(id, reinterpret_cast<ScriptingClassPtr>(fieldClass), options));
}

InstanceID ReferencedID(ScriptRuntime::Object* object)
{
    return GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(object));
}

// The reference's stored fields without a node of their own; the ID read, or the one written.
template <class TF>
InstanceID TransferReferenceFields(TF& transfer, InstanceID id)
{
    PPtr<Object> pointer = PPtr<Object>::FromInstanceID(id);
    SerializeTraits<PPtr<Object>>::Transfer(pointer, transfer);
    return pointer.GetInstanceID();
}

// One reference under a reading or describing visitor; true when a value was read into id.
template <class TF>
bool TransferReference(TF& transfer, InstanceID& id, const char* name, const char* className, uint32_t metaFlags, uint8_t* address)
{
    if constexpr (kIsBinaryWrite<TF>)
    {
        TransferReferenceFields(transfer, id);
        return false;
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        id = TransferReferenceFields(transfer, kInstanceIDNone);
        return true;
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(name, ReferenceTypeName(className).c_str(), address, Flags(metaFlags));
        TransferReferenceFields(transfer, kInstanceIDNone);
        transfer.EndField();
        return false;
    }
    else if constexpr (kIsConverting<TF>)
    {
        StoredTypeConverter converter = nullptr;
        if (transfer.BeginField(name, "PPtr<$>", &converter, true) == ConvertingReadTransfer::kNotFound)
            return false;
        id = TransferReferenceFields(transfer, kInstanceIDNone);
        transfer.EndField();
        return transfer.DidReadLastField();
    }
    else
        return false;
}

template <class TF>
void ReferenceHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    uint8_t* address = static_cast<uint8_t*>(context.FieldAddress(command.fieldOffset));
    if (address == nullptr)
        address = Scratch(sizeof(void*));
    ScriptRuntime::Object*& slot = ObjectSlot(address);
    InstanceID id = ReferencedID(slot);
    if constexpr (kIsRemap<TF>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlags(Flags(command.metaFlags));
        const InstanceID remapped = transfer.RemapInstanceID(id);
        if (transfer.IsWriteBack())
            id = remapped;
        if (command.metaFlags != 0)
            transfer.PopMetaFlags();
        // Set again even without write-back: a reference whose object is gone becomes null.
        slot = Resolve(id, command.typeClass, transfer.GetFlags());
    }
    else if (TransferReference(transfer, id, command.fieldName, command.typeClassName, command.metaFlags, address))
        slot = Resolve(id, command.typeClass, transfer.GetFlags());
}

template <class TF>
void ReferenceArrayHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    ManagedArrayHolder& holder = *context.arrayHolder;
    constexpr int32_t kSize = static_cast<int32_t>(sizeof(void*));
    if constexpr (kIsBinaryWrite<TF>)
    {
        int32_t count = HolderCount(holder);
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < count; ++i)
            TransferReferenceFields(transfer, ReferencedID(ObjectSlot(ElementAddress(holder.array, i, kSize))));
        transfer.Align();
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        const int32_t count = transfer.ReadCount(12);
        ResizeHolder(holder, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
        {
            const InstanceID id = TransferReferenceFields(transfer, kInstanceIDNone);
            ObjectSlot(ElementAddress(holder.array, i, kSize)) = Resolve(id, command.valueClass, transfer.GetFlags());
        }
        transfer.Align();
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(command.fieldName, "vector", nullptr, Flags(command.metaFlags));
        transfer.BeginArrayField("Array", "Array", nullptr, kNoTransferFlags);
        InstanceID none = kInstanceIDNone;
        TransferReference(transfer, none, "data", command.valueClass->name, 0, nullptr);
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        if (!ReadStoredVector(transfer, command.fieldName, ids, kInstanceIDNone,
                              [&](InstanceID& id) { TransferReference(transfer, id, "data", nullptr, 0, nullptr); }))
            return;
        const int32_t count = static_cast<int32_t>(ids.size());
        ResizeHolder(holder, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
            ObjectSlot(ElementAddress(holder.array, i, kSize)) = Resolve(ids[static_cast<size_t>(i)], command.valueClass, transfer.GetFlags());
    }
    else if constexpr (kIsRemap<TF>)
    {
        const int32_t count = HolderCount(holder);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ids.resize_initialized(static_cast<size_t>(count), kInstanceIDNone);
        for (int32_t i = 0; i < count; ++i)
            ids[static_cast<size_t>(i)] = ReferencedID(ObjectSlot(ElementAddress(holder.array, i, kSize)));
        if (command.metaFlags != 0)
            transfer.PushMetaFlags(Flags(command.metaFlags));
        for (InstanceID& id : ids)
        {
            const InstanceID remapped = transfer.RemapInstanceID(id);
            if (transfer.IsWriteBack())
                id = remapped;
        }
        if (command.metaFlags != 0)
            transfer.PopMetaFlags();
        for (int32_t i = 0; i < count; ++i)
            ObjectSlot(ElementAddress(holder.array, i, kSize)) = Resolve(ids[static_cast<size_t>(i)], command.valueClass, transfer.GetFlags());
    }
}

// ---- Nested classes and structs ---------------------------------------------------------------
// Takes the command's sub-commands off the running cursor.
void TakeSubCommands(const ManagedFieldCommand& command, ManagedFieldContext& context, const ManagedFieldCommand*& begin,
                     const ManagedFieldCommand*& end)
{
    begin = context.cursor.next;
    end = begin + command.subCommandCount;
    if (end > context.cursor.end)
        end = context.cursor.end;
    context.cursor.next = end;
}

template <class TF>
void RunNested(const ManagedFieldCommand* begin, const ManagedFieldCommand* end, ManagedFieldContext& context, ManagedFieldContext& nested)
{
    RunManagedCommandList(begin, end, context.transfer, nested);
}

template <class TF>
void NestedHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    const ManagedFieldCommand* begin;
    const ManagedFieldCommand* end;
    TakeSubCommands(command, context, begin, end);
    ManagedFieldContext nested = GetNestedManagedInstance(command, context);
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.BeginField(command.fieldName, command.typeClassName, nested.InstanceAddress(), Flags(command.metaFlags));
        RunNested<TF>(begin, end, context, nested);
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        StoredTypeConverter converter = nullptr;
        const int answer = transfer.BeginField(command.fieldName, command.typeClassName, &converter, true);
        if (answer == ConvertingReadTransfer::kNotFound)
            return;
        RunNested<TF>(begin, end, context, nested);
        transfer.EndField();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlags(Flags(command.metaFlags));
        RunNested<TF>(begin, end, context, nested);
        if (command.metaFlags != 0)
            transfer.PopMetaFlags();
    }
    else
        RunNested<TF>(begin, end, context, nested);
}

// The context of element index of the holder's array: a struct in place, or the element object
// (an empty element gets a new instance, stored into the array).
ManagedFieldContext ElementContext(ScriptClass* elementClass, Array* array, int32_t index)
{
    ManagedFieldContext element;
    element.klass = elementClass;
    if (elementClass->IsValueType())
    {
        element.isObject = false;
        element.base = reinterpret_cast<uint8_t*>(array);
        element.structOffset = static_cast<int32_t>(Array::kDataOffset) + index * elementClass->GetValueSize();
        return element;
    }
    ScriptRuntime::Object*& slot = ObjectSlot(ElementAddress(array, index, static_cast<int32_t>(sizeof(void*))));
    if (slot == nullptr)
        slot = NewInstance(elementClass);
    element.base = reinterpret_cast<uint8_t*>(slot);
    return element;
}

// The fewest stored bytes the commands [begin, end) take, to bound element counts.
size_t MinimumStoredSize(const ManagedFieldCommand* begin, const ManagedFieldCommand* end)
{
    size_t size = 0;
    for (const ManagedFieldCommand* at = begin; at < end; ++at)
    {
        if (at->method != nullptr)
            continue;
        if (at->elementArrayHandler != nullptr || (at->metaFlags & 0x8000000u) != 0)
            size += 4;
        else if (at->valueType != nullptr)
            size += static_cast<size_t>(at->valueType->byteSize);
        else if (at->subCommandCount > 0)
        {
            size += MinimumStoredSize(at + 1, at + 1 + at->subCommandCount);
            at += at->subCommandCount;
            continue;
        }
        else if (DerivesFromEngineObject(at->valueClass))
            size += 12;
        else
            size += 4; // a string's length
        if (at->elementArrayHandler != nullptr)
            at += at->subCommandCount;
    }
    return size;
}

template <class TF>
void NestedArrayHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    ManagedArrayHolder& holder = *context.arrayHolder;
    ScriptClass* elementClass = command.valueClass;
    const ManagedFieldCommand* begin;
    const ManagedFieldCommand* end;
    TakeSubCommands(command, context, begin, end);
    auto runElements = [&](int32_t count) {
        for (int32_t i = 0; i < count; ++i)
        {
            ManagedFieldContext element = ElementContext(elementClass, holder.array, i);
            RunNested<TF>(begin, end, context, element);
        }
    };
    if constexpr (kIsBinaryWrite<TF>)
    {
        int32_t count = HolderCount(holder);
        transfer.Transfer(count, "size");
        runElements(count);
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        const int32_t count = ReadElementCount(transfer, MinimumStoredSize(begin, end));
        ResizeHolder(holder, elementClass, count);
        runElements(count);
    }
    else if constexpr (kIsTypeTree<TF>)
    {
        const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
        transfer.BeginField(command.fieldName, elementName, nullptr, Flags(command.metaFlags));
        transfer.BeginArrayField("Array", "Array", nullptr, kNoTransferFlags);
        Array* sample = ScriptRuntime::NewArrayUnchecked(elementClass, 1);
        ManagedFieldContext element = ElementContext(elementClass, sample, 0);
        transfer.BeginField("data", elementName, nullptr, kNoTransferFlags);
        RunNested<TF>(begin, end, context, element);
        transfer.EndField();
        transfer.EndArrayField();
        transfer.EndField();
    }
    else if constexpr (kIsConverting<TF>)
    {
        const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
        StoredTypeConverter converter = nullptr;
        if (transfer.BeginField(command.fieldName, elementName, &converter, true) == ConvertingReadTransfer::kNotFound)
            return;
        int32_t count = 0;
        if (transfer.BeginArrayField("Array", "Array", count))
        {
            ResizeHolder(holder, elementClass, count);
            for (int32_t i = 0; i < count; ++i)
            {
                ManagedFieldContext element = ElementContext(elementClass, holder.array, i);
                if (transfer.BeginField("data", elementName, &converter, true) == ConvertingReadTransfer::kNotFound)
                    continue;
                RunNested<TF>(begin, end, context, element);
                transfer.EndField();
            }
            transfer.EndArrayField();
        }
        transfer.EndField();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlags(Flags(command.metaFlags));
        runElements(HolderCount(holder));
        if (command.metaFlags != 0)
            transfer.PopMetaFlags();
    }
}

// ---- Callbacks and the array wrapper --------------------------------------------------------
template <class TF>
void CallbackHandler(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    TF& transfer = Visitor<TF>(context);
    bool call = false;
    if constexpr (kIsBinaryRead<TF> || kIsConverting<TF>)
        call = command.afterDeserialize != 0;
    else if constexpr (kIsBinaryWrite<TF>)
        call = command.beforeSerialize != 0;
    else if constexpr (kIsRemap<TF>)
        call = command.beforeSerialize != 0 || (command.afterDeserialize != 0 && transfer.IsWriteBack());
    if (!call || command.method == nullptr || context.base == nullptr)
        return;
    if (command.beforeSerialize != 0 && transfer.HasOption(kIsCloningObject))
        return;
    if (command.afterDeserialize != 0 && !kIsRemap<TF> && transfer.HasOption(kIsCloningObject))
        return;
    ScriptRuntime::Object* exception = nullptr;
    ScriptRuntime::Invoke(command.method, context.InstanceAddress(), nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, nullptr, false);
}

template <class TF>
void ArrayWrapper(const ManagedFieldCommand& command, ManagedFieldContext& context)
{
    if (command.elementArrayHandler == nullptr)
        return;
    ManagedArrayAccess access = OpenManagedArray(context, command);
    ManagedArrayHolder holder = GetManagedArray(access);
    // The remap presents an empty array for a field without one, the converting read for a new list.
    if constexpr (kIsRemap<TF> || kIsConverting<TF>)
    {
        if (holder.array == nullptr && access.items != nullptr && (kIsRemap<TF> || access.newList))
        {
            holder.array = ScriptRuntime::NewArrayUnchecked(command.valueClass, 0);
            holder.count = 0;
        }
    }
    ManagedArrayHolder* previous = context.arrayHolder;
    context.arrayHolder = &holder;
    command.elementArrayHandler(command, context);
    context.arrayHolder = previous;
    bool store = false;
    if constexpr (kIsBinaryRead<TF>)
        store = true;
    else if constexpr (kIsConverting<TF>)
        store = holder.count != -1;
    else if constexpr (kIsRemap<TF>)
        store = Visitor<TF>(context).IsWriteBack();
    if (store && holder.array != nullptr)
        StoreManagedArray(access, holder);
}

template <class TF>
void FillTable(ManagedTransferTable& table)
{
    table.entries.clear();
    for (const RegisteredType& type : kRegisteredTypes)
    {
        ScriptClass* klass = FindScriptClassByName(type.nameSpace, type.name);
        if (klass == nullptr)
            continue;
        ManagedTransferEntry entry;
        entry.klass = klass;
        entry.extraMetaFlags = type.extraMetaFlags;
        if (type.form == kFormString)
        {
            entry.valueHandler = &StringHandler<TF>;
            entry.arrayHandler = &StringArrayHandler<TF>;
        }
        else if (type.form != kFormValue)
        {
            if (!BindNativeClass(klass, type.form))
                continue;
            SetNativeHandlers<TF>(entry, type.form);
        }
        else
        {
            entry.valueHandler = &ValueHandler<TF>;
            entry.arrayHandler = &ValueArrayHandler<TF>;
            entry.valueType = type.valueType;
            if (type.valueType->basic != kManagedBasicNone)
                entry.fixedBufferHandler = &FixedBufferHandler<TF>;
        }
        table.entries.push_back(entry);
    }
    table.callbackHandler = &CallbackHandler<TF>;
    table.arrayWrapper = &ArrayWrapper<TF>;
    table.nestedEntry = ManagedTransferEntry();
    table.nestedEntry.valueHandler = &NestedHandler<TF>;
    table.nestedEntry.arrayHandler = &NestedArrayHandler<TF>;
    table.referenceEntry = ManagedTransferEntry();
    table.referenceEntry.klass = FindScriptClassByName("DavorEngine", "Object");
    table.referenceEntry.valueHandler = &ReferenceHandler<TF>;
    table.referenceEntry.arrayHandler = &ReferenceArrayHandler<TF>;
    table.referenceEntry.mayHoldReferences = 1;
}
} // namespace

void FillManagedTransferTable(uint8_t kind, ManagedTransferTable& table)
{
    switch (kind)
    {
    case kManagedBinaryRead: FillTable<BinaryReadTransfer>(table); break;
    case kManagedBinaryWrite: FillTable<BinaryWriteTransfer>(table); break;
    case kManagedConvertingRead: FillTable<ConvertingReadTransfer>(table); break;
    case kManagedTypeTreeBuild: FillTable<TypeTreeBuildTransfer>(table); break;
    case kManagedInstanceIDRemap: FillTable<InstanceIDRemapTransfer>(table); break;
    default: table.entries.clear(); break;
    }
}

// ---- Runner, nested instances, arrays ---------------------------------------------------------
void RunManagedCommandList(const ManagedFieldCommand* begin, const ManagedFieldCommand* end, void* transfer, ManagedFieldContext& context)
{
    context.transfer = transfer;
    context.cursor.next = begin;
    context.cursor.end = end;
    while (context.cursor.next < context.cursor.end)
    {
        const ManagedFieldCommand& command = *context.cursor.next++;
        if (command.handler != nullptr)
            command.handler(command, context);
    }
}

ManagedFieldContext GetNestedManagedInstance(const ManagedFieldCommand& command, const ManagedFieldContext& context)
{
    ManagedFieldContext nested;
    nested.klass = command.typeClass;
    nested.transfer = context.transfer;
    if (command.isValueType != 0)
    {
        nested.isObject = false;
        nested.base = context.base;
        nested.structOffset = context.isObject ? command.fieldOffset : context.structOffset + command.fieldOffset;
        return nested;
    }
    void* address = context.FieldAddress(command.fieldOffset);
    if (address == nullptr)
        return nested;
    ScriptRuntime::Object*& slot = ObjectSlot(address);
    if (slot == nullptr)
        slot = NewInstance(command.typeClass);
    nested.base = reinterpret_cast<uint8_t*>(slot);
    return nested;
}

ManagedArrayAccess OpenManagedArray(const ManagedFieldContext& context, const ManagedFieldCommand& command)
{
    ManagedArrayAccess access;
    access.elementClass = command.valueClass;
    void* address = context.FieldAddress(command.fieldOffset);
    if (address == nullptr)
        return access;
    if (!IsManagedListClass(command.typeClass))
    {
        access.items = static_cast<Array**>(address);
        return access;
    }
    access.listField = static_cast<uint8_t**>(address);
    access.list = *access.listField;
    if (access.list == nullptr)
    {
        access.list = reinterpret_cast<uint8_t*>(NewInstance(command.typeClass));
        access.newList = true;
    }
    if (access.list != nullptr)
        access.items = reinterpret_cast<Array**>(access.list + kListItemsOffset);
    return access;
}

ManagedArrayHolder GetManagedArray(const ManagedArrayAccess& access)
{
    ManagedArrayHolder holder;
    if (access.items == nullptr || *access.items == nullptr)
        return holder;
    holder.array = *access.items;
    if (access.list != nullptr)
    {
        int32_t size = 0;
        std::memcpy(&size, access.list + kListSizeOffset, sizeof(size));
        holder.count = size < 0 ? 0 : (size > holder.array->GetLength() ? holder.array->GetLength() : size);
    }
    else
        holder.count = holder.array->GetLength();
    return holder;
}

void StoreManagedArray(const ManagedArrayAccess& access, const ManagedArrayHolder& holder)
{
    if (access.items == nullptr)
        return;
    *access.items = holder.array;
    if (access.list != nullptr)
    {
        const int32_t size = holder.count < 0 ? 0 : holder.count;
        std::memcpy(access.list + kListSizeOffset, &size, sizeof(size));
        *access.listField = access.list;
    }
}
