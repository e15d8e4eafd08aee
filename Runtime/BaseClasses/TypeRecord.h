// The description every native class gives of itself (TypeRecord), the static registration
// template it hands to the type registry (TypeRegistration), and class attribute kinds: each
// kind keeps a bit per runtime type index so that "does this class carry the attribute" is a
// single bit test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

using ObjectFactory = Object* (*)(MemLabelId label, CreationMode mode);

// A kind of class attribute. Each kind is a static object; its constructor links it into the
// process-wide list of kinds once, however many units refer to it.
class TypeAttributeKind
{
public:
    explicit TypeAttributeKind(const char* name);
    TypeAttributeKind(const TypeAttributeKind&) = delete;
    TypeAttributeKind& operator=(const TypeAttributeKind&) = delete;

    const char* GetName() const { return m_Name; }
    bool HasTypeIndex(RuntimeTypeIndex index) const
    {
        return index < kMaxRuntimeTypeCount && (m_Types[index >> 5] & (1u << (index & 31))) != 0;
    }

    static TypeAttributeKind* GetFirstKind();
    TypeAttributeKind* GetNextKind() const { return m_Next; }

private:
    friend class TypeRegistry;
    void ClearTypes();
    void AddTypeIndex(RuntimeTypeIndex index) { m_Types[index >> 5] |= 1u << (index & 31); }

    uint32_t m_Types[kMaxRuntimeTypeCount / 32];
    const char* m_Name;
    TypeAttributeKind* m_Next;
};

// Carried by classes whose instances hold no references the unused-object collector must scan.
extern TypeAttributeKind NoReferencesToScanAttribute;

struct TypeAttribute
{
    const TypeAttributeKind* kind;
    const void* value;
};

struct TypeRecord
{
    const TypeRecord* base;
    ObjectFactory factory;
    const char* className;
    const char* classNamespace;
    const char* module;
    int32_t classID;
    int32_t size;
    RuntimeTypeIndex runtimeTypeIndex;
    uint32_t descendantCount;
    bool isAbstract;
    bool isFinal;
    bool reservedFlag;
    bool isNotIndexed;
    const TypeAttribute* attributes;
    size_t attributeCount;

    const char* GetName() const { return className; }
    const char* GetNamespace() const { return classNamespace; }
    const char* GetModule() const { return module; }
    int32_t GetClassID() const { return classID; }
    RuntimeTypeIndex GetRuntimeTypeIndex() const { return runtimeTypeIndex; }
    uint32_t GetDescendantCount() const { return descendantCount; }
    bool IsAbstract() const { return isAbstract; }

    // This class is other or derives from it: one subtraction and one unsigned comparison.
    bool IsDerivedFrom(const TypeRecord* other) const
    {
        return runtimeTypeIndex - other->runtimeTypeIndex < other->descendantCount;
    }
    bool IsBaseOf(const TypeRecord* other) const { return other->IsDerivedFrom(this); }

    bool HasAttribute(const TypeAttributeKind& kind) const { return kind.HasTypeIndex(runtimeTypeIndex); }
    // The value this class gives for an attribute kind, or null.
    const void* FindAttributeValue(const TypeAttributeKind& kind) const;
};

using TypeCallback = void (*)();

// The static template of one class: the record image, where the registry keeps the class's
// record, and the optional class callbacks.
struct TypeRegistration
{
    TypeRecord image;
    TypeRecord* storage;
    TypeCallback onStartUp;
    TypeCallback onPostStartUp;
    TypeCallback onShutDown;
};
