#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"

#include <algorithm>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Both registries are filled at start-up and only read afterwards; fixed tables keep them
// free of allocation and of destruction order at exit.
struct ConverterEntry
{
    const char* storedType;
    const char* requestedType;
    StoredTypeConverter converter;
};
constexpr size_t kMaxConverters = 128;
ConverterEntry s_Converters[kMaxConverters];
size_t s_ConverterCount = 0;

struct RenameEntry
{
    const char* typeName;
    const char* formerName;
    const char* currentName;
};
constexpr size_t kMaxRenames = 1024;
RenameEntry s_Renames[kMaxRenames];
size_t s_RenameCount = 0;

constexpr uint32_t kAlignFlags = static_cast<uint32_t>(kAlignBytesFlag) | static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);

bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & kAlignFlags) == 0;
}
} // namespace

void RegisterStoredTypeConverter(const char* storedType, const char* requestedType, StoredTypeConverter converter)
{
    for (size_t i = 0; i < s_ConverterCount; ++i)
    {
        if (strcmp(s_Converters[i].storedType, storedType) == 0 && strcmp(s_Converters[i].requestedType, requestedType) == 0)
        {
            s_Converters[i].converter = converter;
            return;
        }
    }
    if (s_ConverterCount == kMaxConverters)
    {
        ErrorString("Too many stored type converters registered");
        return;
    }
    s_Converters[s_ConverterCount++] = {storedType, requestedType, converter};
}

StoredTypeConverter FindStoredTypeConverter(const char* storedType, const char* requestedType)
{
    for (size_t i = 0; i < s_ConverterCount; ++i)
        if (strcmp(s_Converters[i].storedType, storedType) == 0 && strcmp(s_Converters[i].requestedType, requestedType) == 0)
            return s_Converters[i].converter;
    return nullptr;
}

void ClearStoredTypeConverterTable()
{
    s_ConverterCount = 0;
}

void RegisterRenamedSerializedField(const char* typeName, const char* formerName, const char* currentName)
{
    if (IsRenamedSerializedField(typeName, currentName, formerName))
        return;
    if (s_RenameCount == kMaxRenames)
    {
        ErrorString("Too many renamed serialized fields registered");
        return;
    }
    s_Renames[s_RenameCount++] = {typeName, formerName, currentName};
}

void RegisterRenamedSerializedFieldForDerived(const char* typeName, const char* formerName, const char* currentName)
{
    RegisterRenamedSerializedField(typeName, formerName, currentName);
    const TypeRecord* type = TypeRegistry::IsCreated() ? TypeRegistry::FindTypeByName(typeName) : nullptr;
    if (type == nullptr)
        return;
    dynamic_array<const TypeRecord*> derived(kMemTempAlloc);
    TypeRegistry::FindAllDerivedTypes(type, derived, false);
    for (const TypeRecord* record : derived)
        RegisterRenamedSerializedField(record->GetName(), formerName, currentName);
}

bool IsRenamedSerializedField(const char* typeName, const char* currentName, const char* storedName)
{
    for (size_t i = 0; i < s_RenameCount; ++i)
    {
        const RenameEntry& e = s_Renames[i];
        if (strcmp(e.formerName, storedName) == 0 && strcmp(e.currentName, currentName) == 0 && strcmp(e.typeName, typeName) == 0)
            return true;
    }
    return false;
}

void ClearRenamedSerializedFields()
{
    s_RenameCount = 0;
}

ConvertingReadTransfer::ConvertingReadTransfer(uint32_t options, MemLabelId label)
    : TransferBase(options, label), m_Fields(kMemTempAlloc), m_Arrays(kMemTempAlloc)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
}

CachedStreamReader& ConvertingReadTransfer::SetupConvertingRead(const TypeTreeIterator& storedRoot, size_t basePosition, size_t byteSize)
{
    m_OldBaseType = storedRoot;
    m_BasePosition = basePosition;
    m_ByteSize = byteSize;
    m_Fields.clear();
    m_Arrays.clear();
    m_DidReadLastField = false;
    return m_Reader;
}

int ConvertingReadTransfer::BeginField(const char* name, const char* typeName, StoredTypeConverter* converter, bool matchAnyType)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;

    if (m_Fields.empty())
    {
        if (m_OldBaseType.IsNull())
            return kNotFound;
        if (strcmp(name, m_OldBaseType.Name()) != 0)
            ErrorString("name != m_OldBaseType.Name()");
        m_Fields.push_back({m_OldBaseType, typeName, m_BasePosition, 1, m_BasePosition, m_OldBaseType.FirstChild()});
        return kMatchesType;
    }

    Field& current = m_Fields.back();
    TypeTreeIterator found;
    size_t position = 0;
    // Members stored in the order they are asked for are found where the last search stopped.
    size_t p = current.nextChildPosition;
    for (TypeTreeIterator it = current.nextChild; !it.IsNull(); it = it.NextSibling())
    {
        if (strcmp(it.Name(), name) == 0)
        {
            found = it;
            position = p;
            break;
        }
        p = SkipStoredField(it, p);
    }
    if (found.IsNull())
    {
        p = current.position;
        for (TypeTreeIterator it = current.node.FirstChild(); !it.IsNull(); it = it.NextSibling())
        {
            if (strcmp(it.Name(), name) == 0 || IsRenamedSerializedField(current.requestedType, name, it.Name()))
            {
                found = it;
                position = p;
                break;
            }
            p = SkipStoredField(it, p);
        }
        if (found.IsNull())
            return kNotFound;
    }
    current.nextChild = found;
    current.nextChildPosition = position;

    const TypeTreeNode& node = found.GetNode();
    if (current.node.GetNode().IsArray() && !(found == current.node.FirstChild()) && !m_Arrays.empty())
    {
        ArrayState& array = m_Arrays.back();
        int32_t k = array.index;
        if (!IsFixedSize(node))
        {
            // Variable elements: continue from the last element reached when going forward.
            int32_t from = 0;
            size_t at = position;
            if (k >= array.cachedIndex)
            {
                from = array.cachedIndex;
                at = static_cast<size_t>(array.cachedPosition);
            }
            for (int32_t i = from; i < k; ++i)
                at = SkipStoredField(found, at);
            array.cachedIndex = k;
            array.cachedPosition = static_cast<int64_t>(at);
            position = at;
        }
        else
            position += static_cast<size_t>(k) * static_cast<size_t>(node.m_ByteSize);
        array.index++;
    }

    m_Fields.push_back({found, typeName, position, 1, position, found.FirstChild()});
    if (matchAnyType || strcmp(found.TypeName(), typeName) == 0)
        return IsFixedSize(node) ? kFastPathMatchesType : kMatchesType;
    if (converter != nullptr)
        *converter = FindStoredTypeConverter(found.TypeName(), typeName);
    return kNeedsConversion;
}

void ConvertingReadTransfer::EndField()
{
    m_Fields.pop_back();
    m_DidReadLastField = true;
}

int32_t ConvertingReadTransfer::CheckCount(int32_t count, const TypeTreeIterator& element, size_t position)
{
    if (count == 0)
        return 0;
    size_t minimum = 1;
    if (!element.IsNull())
    {
        int32_t size = element.GetNode().m_ByteSize;
        // A variable-size element holds at least one array count.
        minimum = size == -1 ? 4 : std::max<size_t>(1, static_cast<size_t>(size));
    }
    size_t end = m_Reader.GetRangeEnd();
    size_t left = position < end ? end - position : 0;
    if (count < 0 || element.IsNull() || static_cast<size_t>(count) > left / minimum)
    {
        m_Reader.MarkCorrupted();
        return 0;
    }
    return count;
}

size_t ConvertingReadTransfer::SkipStoredField(const TypeTreeIterator& it, size_t position)
{
    const TypeTreeNode& node = it.GetNode();
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        position += static_cast<size_t>(node.m_ByteSize);
    else if (node.IsArray())
    {
        int32_t count = 0;
        m_Reader.ReadAt(count, position);
        if (ConvertEndianess())
            SwapBytes(count);
        position += 4;
        TypeTreeIterator size = it.FirstChild();
        TypeTreeIterator element = size.IsNull() ? size : size.NextSibling();
        count = CheckCount(count, element, position);
        if (count > 0)
        {
            if (IsFixedSize(element.GetNode()))
                position += static_cast<size_t>(count) * static_cast<size_t>(element.GetNode().m_ByteSize);
            else
                for (int32_t i = 0; i < count && !m_Reader.IsOutOfRange(); ++i)
                    position = SkipStoredField(element, position);
        }
    }
    else
    {
        for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling())
            position = SkipStoredField(child, position);
    }
    if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
        position = (position + 3) & ~static_cast<size_t>(3);
    return position;
}

bool ConvertingReadTransfer::BeginArrayField(const char* name, const char* typeName, int32_t& count)
{
    if (BeginField(name, typeName, nullptr, false) == kNotFound)
        return false;
    StoredTypeConverter converter = nullptr;
    int answer = BeginField("size", "int", &converter, false);
    if (answer > 0)
        ReadCurrentValue(count);
    else if (answer < 0 && converter != nullptr)
        converter(&count, *this);
    if (answer != kNotFound)
        EndField();

    const Field& array = m_Fields.back();
    TypeTreeIterator size = array.node.FirstChild();
    TypeTreeIterator element = size.IsNull() ? size : size.NextSibling();
    count = CheckCount(count, element, array.position + 4);

    m_Arrays.push_back({0, -1, 0x7FFFFFFF});
    return true;
}

void ConvertingReadTransfer::EndArrayField()
{
    m_Arrays.pop_back();
    EndField();
}

void ConvertingReadTransfer::SetCurrentVersion(int version)
{
    if (!m_Fields.empty())
        m_Fields.back().version = version;
}

bool ConvertingReadTransfer::IsCurrentVersion() const
{
    return !m_Fields.empty() && m_Fields.back().version == m_Fields.back().node.GetNode().m_Version;
}

bool ConvertingReadTransfer::IsStoredVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version == version;
}

bool ConvertingReadTransfer::IsStoredVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version <= version;
}

void ConvertingReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Fields.empty())
        m_Fields.back().requestedType = typeName;
}

void ConvertingReadTransfer::TransferTypelessDataHeader(int32_t& count, const char* name, TransferMetaFlags)
{
    int32_t stored = 0;
    if (BeginArrayField(name, "TypelessData", stored))
    {
        count = stored;
        EndArrayField();
    }
    else
        count = 0;
}

void ConvertingReadTransfer::TransferTypelessData(int32_t count, void* data)
{
    if (count > 0 && data != nullptr)
        m_Reader.ReadBytes(data, static_cast<size_t>(count));
}

void ConvertingReadTransfer::TransferResourceImage(int, const char* name, StreamingInfo& info, void*, uint32_t, void*, const void*)
{
    StoredTypeConverter converter = nullptr;
    int answer = BeginField(name, "StreamingInfo", &converter, true);
    if (answer == kNotFound)
        return;
    if (answer < 0 && converter != nullptr)
        converter(&info, *this);
    else
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    EndField();
}
