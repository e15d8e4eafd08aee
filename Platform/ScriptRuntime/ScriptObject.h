// The script runtime's object model: the root script object, the class, method and field records
// and the built-in classes (strings, arrays, exceptions, boxed primitives). Script objects live on
// the collected heap; class records are registered once and never freed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

namespace ScriptRuntime
{
struct ScriptClass;
struct ScriptMethod;
class Object;
class String;
String* NewStringUninitialized(int32_t length);
String* NewString(const char* utf8, size_t byteLength);
class Array;
Array* NewArrayUnchecked(ScriptClass* elementClass, int32_t length);

// Type kinds as the engine reads them.
enum ScriptTypeKind : int32_t
{
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeGenericInst = 0x15,
    kTypeIntPtr = 0x18,
    kTypeObject = 0x1c,
    kTypeSZArray = 0x1d,
};

enum ScriptClassFlags : uint32_t
{
    kClassAbstract = 1u << 0,
    kClassInterface = 1u << 1,
    kClassValueType = 1u << 2,
    kClassEnum = 1u << 3,
    kClassGeneric = 1u << 4,
    kClassGenericInstance = 1u << 5,
    kClassSealed = 1u << 6,
    // Instances carry the native object's pointer right after the header; null once destroyed.
    kClassEngineWrapper = 1u << 7,
    // Instances hold no references: allocated where the collector does not look.
    kClassPointerFree = 1u << 8,
    kClassArray = 1u << 9,
    // Marked serializable: its fields are stored inline where a field of its type is stored.
    kClassSerializable = 1u << 10,
};

enum ScriptFieldAttributes : uint32_t
{
    kFieldPublic = 0x0006,
    kFieldPrivate = 0x0001,
    kFieldStatic = 0x0010,
    kFieldSerialized = 0x1000,
};

// A type as parameters and fields see it: a class, possibly taken by reference.
struct ScriptType
{
    ScriptClass* const* klass = nullptr; // filled when the class registers
    bool byRef = false;
    bool isOut = false;

    ScriptClass* GetClass() const { return klass != nullptr ? *klass : nullptr; }
};

struct ScriptAttribute
{
    ScriptClass* klass = nullptr;
};

struct ScriptField
{
    const char* name = nullptr;
    ScriptType type;
    uint32_t attributes = 0;
    ScriptClass* owner = nullptr;
    // Byte offset inside an instance (from the object's start), or the address of a static.
    size_t offset = 0;
    void* staticAddress = nullptr;
    dynamic_array<ScriptAttribute> customAttributes;
};

// Calls a method with the runtime's argument convention: a reference argument is the object pointer
// itself, any other the address of its value; the result is boxed (null for none).
using ScriptInvoker = Object* (*)(const ScriptMethod& method, void* target, void** args);

struct ScriptMethod
{
    const char* name = nullptr;
    ScriptClass* declaringClass = nullptr;
    ScriptType returnType;
    dynamic_array<ScriptType> parameters;
    bool isStatic = false;
    ScriptInvoker invoker = nullptr;
    dynamic_array<ScriptAttribute> customAttributes;
    // The member function or function behind the method, read only by its invoker.
    alignas(16) unsigned char function[16] = {};
};

using ScriptConstructor = Object* (*)(void* memory);

struct ScriptClass
{
    const char* image = "";
    const char* nameSpace = "";
    const char* name = "";
    ScriptClass* parent = nullptr;
    ScriptClass* declaringClass = nullptr;
    uint32_t flags = 0;
    ScriptTypeKind kind = kTypeClass;
    // Whole object for reference types (header included); the value's size for value types.
    size_t instanceSize = 0;
    // Array classes: element class and rank.
    ScriptClass* elementClass = nullptr;
    int rank = 0;
    ScriptConstructor construct = nullptr;
    dynamic_array<ScriptField*> fields;
    dynamic_array<ScriptMethod*> methods;
    dynamic_array<ScriptAttribute> attributes;
    dynamic_array<ScriptClass*> interfaces;
    dynamic_array<ScriptClass*> nestedClasses;
    ScriptClass* arrayClass = nullptr; // the one-dimensional array of this class, made on request
    Object* typeObject = nullptr;      // System.Type object, made on request (never collected)
    ScriptType type;
    ScriptType byRefType;
    ScriptClass* self = nullptr; // what type.klass points at

    bool Is(uint32_t flag) const { return (flags & flag) != 0; }
    bool IsValueType() const { return Is(kClassValueType); }
    // Bytes a value of the class takes in a field or array element: references take a pointer.
    int32_t GetValueSize() const;
};

// Root of every script object. The header is the vtable pointer, then the class record; only the
// runtime's accessors read that layout.
class Object
{
public:
    virtual ~Object() = default;
    ScriptClass* GetClass() const { return m_Class; }

private:
    friend void SetObjectClass(Object* object, ScriptClass* klass);
    ScriptClass* m_Class = nullptr;
};

inline constexpr size_t kObjectHeaderSize = 2 * sizeof(void*);

inline void SetObjectClass(Object* object, ScriptClass* klass)
{
    object->m_Class = klass;
}

// A string: 32-bit length in UTF-16 units, then the units (no terminator counted).
class String : public Object
{
public:
    static constexpr size_t kCharsOffset = kObjectHeaderSize + sizeof(int32_t);
    int32_t GetLength() const { return m_Length; }
    const char16_t* GetChars() const { return m_Chars; }
    char16_t* GetChars() { return m_Chars; }

private:
    friend String* NewStringUninitialized(int32_t length);
    friend String* NewString(const char* utf8, size_t byteLength);
    int32_t m_Length = 0;
    char16_t m_Chars[1];
};

// An array: 32-bit length, then the packed elements.
class Array : public Object
{
public:
    static constexpr size_t kDataOffset = kObjectHeaderSize + 8;
    int32_t GetLength() const { return m_Length; }
    void* GetData() { return reinterpret_cast<char*>(this) + kDataOffset; }
    const void* GetData() const { return reinterpret_cast<const char*>(this) + kDataOffset; }
    template<typename T> T* Elements() { return static_cast<T*>(GetData()); }
    template<typename T> const T* Elements() const { return static_cast<const T*>(GetData()); }

private:
    friend Array* NewArrayUnchecked(ScriptClass* elementClass, int32_t length);
    int32_t m_Length = 0;
};
static_assert(Array::kDataOffset == kObjectHeaderSize + 8);

// A boxed value: the value right after the header.
class Boxed : public Object
{
public:
    static constexpr size_t kDataOffset = kObjectHeaderSize;
    void* GetData() { return reinterpret_cast<char*>(this) + kDataOffset; }
};

// The System.Type object of a class.
class TypeObject : public Object
{
public:
    ScriptClass* m_Type = nullptr;
};
} // namespace ScriptRuntime
