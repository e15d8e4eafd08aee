// The single description of a type's stored fields, run by every transfer visitor: the type-tree
// builder (records the layout), the binary reader and writer (raw data in declaration order),
// the converting reader (data written with another layout, field by field by name) and the
// instance-ID remapper (visits object references).
//
// A type describes its fields once in SerializeTraits<T>::Transfer, a template over the visitor
// (the TransferFunction). Every visitor offers:
//   template <class T> void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags);
//       one field: a basic value (SerializeTraits<T>::IsBasicType()) is recorded, read or written
//       as itself; a compound value opens a node named `name` of type GetTypeString(), runs
//       SerializeTraits<T>::Transfer inside it and closes it.
//   void Align();                       4-byte alignment step after the last field
//   void SetVersion(int version);       the type version of the current node
//   bool IsVersionSmallerOrEqual(int version) const;  true only while reading stored data of
//                                       that version or older
//   void AddMetaFlag(TransferMetaFlags flags);  ORs flags into the current node's meta flags
//   bool IsReading() const;  bool IsWriting() const;
//   bool ConvertEndianess() const;      true when the stored data has the other byte order and
//                                       the visitor swaps every basic value it reads
#pragma once

#include <cstdint>

enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 1 << 0,
    kFollowReferenceMask = 1 << 6,         // 0x40: the object collector follows this reference
    kDontIndexMask = 1 << 12,              // 0x1000: left unindexed in type trees built with kDontIndexUnmarked
    kAlignBytesFlag = 1 << 14,             // 0x4000: the stream is aligned after this member
    kAnyChildUsesAlignBytesFlag = 1 << 15, // 0x8000: a descendant is aligned
    kTransferUsingFlowMappingStyle = 1 << 21, // 0x200000: compact small vectors and colours
    kIgnoreInMetaFiles = 1 << 23,
};

// The meta flags of a serialized member as recorded in type trees.
using FieldMetaFlags = TransferMetaFlags;

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return static_cast<TransferMetaFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

template <class T>
struct SerializeTraitsBase
{
    typedef T value_type;
    static constexpr bool IsBasicType() { return false; }
    static int GetByteSize() { return -1; }
};

// Specialised for every stored type. The primary template is left undefined so that a type
// without a description fails to compile instead of being stored wrongly.
template <class T>
struct SerializeTraits;

#define DAVOR_BASIC_SERIALIZE_TRAITS(Type, TypeString)                    \
    template <>                                                           \
    struct SerializeTraits<Type> : SerializeTraitsBase<Type>              \
    {                                                                     \
        static const char* GetTypeString() { return TypeString; }         \
        static constexpr bool IsBasicType() { return true; }              \
        static int GetByteSize() { return static_cast<int>(sizeof(Type)); } \
    };

DAVOR_BASIC_SERIALIZE_TRAITS(bool, "bool")
DAVOR_BASIC_SERIALIZE_TRAITS(char, "char")
DAVOR_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
DAVOR_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
DAVOR_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
DAVOR_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
DAVOR_BASIC_SERIALIZE_TRAITS(int32_t, "int")
DAVOR_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
DAVOR_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
DAVOR_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
DAVOR_BASIC_SERIALIZE_TRAITS(float, "float")
DAVOR_BASIC_SERIALIZE_TRAITS(double, "double")

#undef DAVOR_BASIC_SERIALIZE_TRAITS
