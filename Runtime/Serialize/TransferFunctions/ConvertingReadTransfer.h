// ConvertingReadTransfer: reads an object's stored bytes through the stored TypeTree that
// describes them, so data written by another version of a class (members added, dropped,
// reordered, renamed or retyped) or in the other byte order still loads. Members are found by
// name (or by a registered former name); stored values of another type go through the stored
// type converters; members that are not stored keep their values.
#pragma once

#include <cstring>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ConvertingReadTransfer;

// Reads the current field's stored value and stores it converted into destination.
typedef bool (*StoredTypeConverter)(void* destination, ConvertingReadTransfer& transfer);

// Adds or replaces the converter of (stored type name, requested type name). Names are kept by
// address: pass constant texts.
void RegisterStoredTypeConverter(const char* storedType, const char* requestedType, StoredTypeConverter converter);
StoredTypeConverter FindStoredTypeConverter(const char* storedType, const char* requestedType);
void ClearStoredTypeConverterTable();

// Data that stores typeName's member currentName under formerName still finds it. Constant texts.
void RegisterRenamedSerializedField(const char* typeName, const char* formerName, const char* currentName);
// The same for the named class and every class derived from it.
void RegisterRenamedSerializedFieldForDerived(const char* typeName, const char* formerName, const char* currentName);
bool IsRenamedSerializedField(const char* typeName, const char* currentName, const char* storedName);
void ClearRenamedSerializedFields();

class ConvertingReadTransfer : public TransferBase
{
public:
    // BeginField answers.
    enum
    {
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2, // fixed size without alignment inside: readable in one piece
        kNeedsConversion = -1,
    };

    explicit ConvertingReadTransfer(uint32_t options = 0, MemLabelId label = MemLabelId());

    // The stored tree and the object's bytes; the caller starts the returned reader with
    // Start(cache, basePosition, byteSize) and finishes it after the read.
    CachedStreamReader& SetupConvertingRead(const TypeTreeIterator& storedRoot, size_t basePosition, size_t byteSize);
    CachedStreamReader& GetCachedReader() { return m_Reader; }

    bool IsReading() const { return true; }
    bool ConvertEndianess() const { return HasOption(kSwapEndianess); }
    bool IsVersionSmallerOrEqual(int version) const { return IsStoredVersionAtMost(version); }
    void SetVersion(int version) { SetCurrentVersion(version); }
    void Align() {}

    int BeginField(const char* name, const char* typeName, StoredTypeConverter* converter, bool matchAnyType);
    void EndField();
    bool BeginArrayField(const char* name, const char* typeName, int32_t& count);
    void EndArrayField();

    void SetCurrentVersion(int version);
    bool IsCurrentVersion() const;
    bool IsStoredVersion(int version) const;
    bool IsStoredVersionAtMost(int version) const;
    bool DidReadLastField() const { return m_DidReadLastField; }
    void SetCurrentTypeName(const char* typeName);

    // The open field's stored node and the absolute position of its stored bytes.
    TypeTreeIterator GetCurrentStoredNode() const { return m_Fields.empty() ? TypeTreeIterator() : m_Fields.back().node; }
    size_t GetCurrentPosition() const { return m_Fields.empty() ? 0 : m_Fields.back().position; }

    // The open field's stored value read raw, byte-swapped under kSwapEndianess.
    template <class T>
    void ReadCurrentValue(T& out)
    {
        m_Reader.ReadAt(out, GetCurrentPosition());
        if constexpr (sizeof(T) > 1)
            if (ConvertEndianess())
                SwapBytes(out);
    }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)flags;
        StoredTypeConverter converter = nullptr;
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            int answer = BeginField(name, SerializeTraits<T>::GetTypeString(), &converter, false);
            if (answer == kNotFound)
                return;
            if (answer > 0)
                ReadCurrentValue(data);
            else if (converter != nullptr)
                converter(&data, *this);
        }
        else
        {
            if (BeginField(name, SerializeTraits<T>::GetTypeString(), &converter, true) == kNotFound)
                return;
            SerializeTraits<T>::Transfer(data, *this);
        }
        EndField();
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags flags = kNoTransferFlags)
    {
        (void)flags;
        int32_t count = static_cast<int32_t>(data.size());
        if (!BeginArrayField("Array", "Array", count))
            return;
        data.resize(static_cast<size_t>(count));
        if (count > 0)
            ReadArrayElements(SerializeContainerData(data), count);
        EndArrayField();
    }

    void TransferTypelessDataHeader(int32_t& count, const char* name, TransferMetaFlags flags = kNoTransferFlags);
    void TransferTypelessData(int32_t count, void* data);
    void TransferResourceImage(int kind, const char* name, StreamingInfo& info, void* data = nullptr, uint32_t dataSize = 0,
                               void* owner = nullptr, const void* ownerType = nullptr);

    template <class T>
    static void SwapBytes(T& value)
    {
        if constexpr (sizeof(T) == 2)
        {
            uint16_t v;
            memcpy(&v, &value, 2);
            v = __builtin_bswap16(v);
            memcpy(&value, &v, 2);
        }
        else if constexpr (sizeof(T) == 4)
        {
            uint32_t v;
            memcpy(&v, &value, 4);
            v = __builtin_bswap32(v);
            memcpy(&value, &v, 4);
        }
        else if constexpr (sizeof(T) == 8)
        {
            uint64_t v;
            memcpy(&v, &value, 8);
            v = __builtin_bswap64(v);
            memcpy(&value, &v, 8);
        }
    }

private:
    struct Field
    {
        TypeTreeIterator node;
        const char* requestedType;
        size_t position;
        int32_t version;
        size_t nextChildPosition;
        TypeTreeIterator nextChild;
    };
    struct ArrayState
    {
        int32_t index;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    template <class Element>
    void ReadArrayElements(Element* elements, int32_t count)
    {
        constexpr bool kBasic = SerializeTraits<Element>::IsBasicType();
        int answer = BeginField("data", SerializeTraits<Element>::GetTypeString(), nullptr, !kBasic);
        if (answer == kNotFound)
            return;
        if (answer == kFastPathMatchesType)
        {
            // Fixed-size elements of the requested type sit at computed positions.
            // The element descriptions push fields of their own, so the entry is addressed by index.
            const size_t fieldIndex = m_Fields.size() - 1;
            size_t elementSize = static_cast<size_t>(m_Fields[fieldIndex].node.GetNode().m_ByteSize);
            size_t first = m_Fields[fieldIndex].position;
            if constexpr (kBasic)
            {
                if (elementSize == sizeof(Element))
                {
                    m_Reader.Seek(first);
                    m_Reader.ReadBytes(elements, static_cast<size_t>(count) * sizeof(Element));
                    if constexpr (sizeof(Element) > 1)
                        if (ConvertEndianess())
                            for (int32_t i = 0; i < count; ++i)
                                SwapBytes(elements[i]);
                    EndField();
                    return;
                }
            }
            for (int32_t i = 0; i < count; ++i)
            {
                Field& field = m_Fields[fieldIndex];
                field.position = field.nextChildPosition = first + static_cast<size_t>(i) * elementSize;
                field.nextChild = field.node.FirstChild();
                m_Arrays.back().index = i + 1;
                if constexpr (kBasic)
                    ReadCurrentValue(elements[i]);
                else
                    SerializeTraits<Element>::Transfer(elements[i], *this);
            }
            EndField();
            return;
        }
        EndField();
        m_Arrays.back().index = 0;
        for (int32_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }

    size_t SkipStoredField(const TypeTreeIterator& node, size_t position);
    // A stored count checked against the bytes left after position for elements like element.
    int32_t CheckCount(int32_t count, const TypeTreeIterator& element, size_t position);

    CachedStreamReader m_Reader;
    size_t m_BasePosition = 0;
    size_t m_ByteSize = 0;
    TypeTreeIterator m_OldBaseType;
    dynamic_array<Field> m_Fields;
    dynamic_array<ArrayState> m_Arrays;
    bool m_DidReadLastField = false;
};
