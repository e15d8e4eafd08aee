#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/Containers/CommonStringSet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CommonStrings.h"

namespace
{
constexpr uint32_t kMaxChildCount = 5000;
constexpr int kMaxDepth = 50;
constexpr const char* kInvalidHeader = "Fatal error while reading file. Header is invalid!";

const CommonStringSet& GetCommonStrings()
{
    if (const CommonStringSet* set = CommonStringSet::Get())
        return *set;
    // Before the runtime statics exist (tools, tests) a private set serves the same lookup.
    static const CommonStringSet s_Local(kMemTypeTree);
    return s_Local;
}

uint32_t CommonReference(const char* text)
{
    const char* common = GetCommonStrings().Lookup(text);
    return static_cast<uint32_t>(common - CommonStringBuffer) | TypeTreeNode::kCommonStringBit;
}

template <class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, bool swap, T& out)
{
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    memcpy(&out, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
    {
        if constexpr (sizeof(T) == 2)
            out = static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(out)));
        else if constexpr (sizeof(T) == 4)
            out = static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(out)));
    }
    return true;
}

const char* ReadText(const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return nullptr;
    const void* nul = memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(nul) + 1;
    return text;
}
} // namespace

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(TypeTreeNode());
}

void TypeTree::Clear()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(TypeTreeNode());
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    TypeTreeNode node;
    node.m_Level = static_cast<uint8_t>(m_Nodes[parent.GetIndex()].m_Level + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    if (m_ByteOffsets.size() <= it.GetIndex())
        m_ByteOffsets.resize_initialized(it.GetIndex() + 1, -1);
    m_ByteOffsets[it.GetIndex()] = offset;
}

const char* TypeTree::GetString(uint32_t reference) const
{
    uint32_t offset = reference & ~TypeTreeNode::kCommonStringBit;
    if ((reference & TypeTreeNode::kCommonStringBit) != 0)
        return offset < kCommonStringBufferSize ? CommonStringBuffer + offset : nullptr;
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : nullptr;
}

uint32_t TypeTree::GetStringReference(const char* text)
{
    if (GetCommonStrings().Lookup(text) != nullptr)
        return CommonReference(text);
    size_t length = strlen(text);
    for (size_t offset = 0; offset < m_StringBuffer.size();)
    {
        const char* entry = m_StringBuffer.data() + offset;
        size_t entryLength = strlen(entry);
        if (entryLength == length && memcmp(entry, text, length) == 0)
            return static_cast<uint32_t>(offset);
        offset += entryLength + 1;
    }
    uint32_t offset = static_cast<uint32_t>(m_StringBuffer.size());
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return offset;
}

bool TypeTree::ReadFromFile(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap)
{
    if (fileVersion == 10 || fileVersion >= 12)
        return tree.ReadBlob(cursor, end, swap);
    tree.Clear();
    return tree.ReadNodeRecursive(0, cursor, end, fileVersion, swap, 0);
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    const uint8_t* p = cursor;
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!ReadValue(p, end, swap, nodeCount) || !ReadValue(p, end, swap, stringSize))
        return false;
    uint64_t needed = uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (needed > static_cast<uint64_t>(end - p))
        return false;

    dynamic_array<TypeTreeNode> nodes(m_Nodes.get_memory_label());
    nodes.resize_initialized(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        TypeTreeNode& node = nodes[i];
        ReadValue(p, end, swap, node.m_Version);
        ReadValue(p, end, false, node.m_Level);
        ReadValue(p, end, false, node.m_TypeFlags);
        ReadValue(p, end, swap, node.m_TypeStrOffset);
        ReadValue(p, end, swap, node.m_NameStrOffset);
        ReadValue(p, end, swap, node.m_ByteSize);
        ReadValue(p, end, swap, node.m_Index);
        ReadValue(p, end, swap, node.m_MetaFlag);
    }
    const char* strings = reinterpret_cast<const char*>(p);

    // Stored trees are outside data: every walk relies on a root at level 0, on levels that
    // descend one step at a time, and on references that land on terminated strings.
    bool valid = nodeCount != 0 && nodes[0].m_Level == 0 && (stringSize == 0 || strings[stringSize - 1] == '\0');
    for (uint32_t i = 0; valid && i < nodeCount; ++i)
    {
        const TypeTreeNode& node = nodes[i];
        if (i > 0 && (node.m_Level == 0 || node.m_Level > nodes[i - 1].m_Level + 1))
            valid = false;
        for (uint32_t reference : {node.m_TypeStrOffset, node.m_NameStrOffset})
        {
            uint32_t offset = reference & ~TypeTreeNode::kCommonStringBit;
            uint32_t limit = (reference & TypeTreeNode::kCommonStringBit) != 0 ? static_cast<uint32_t>(kCommonStringBufferSize) : stringSize;
            if (offset >= limit)
                valid = false;
        }
    }
    if (!valid)
    {
        ErrorString(kInvalidHeader);
        return false;
    }

    m_Nodes = std::move(nodes);
    m_StringBuffer.assign(strings, strings + stringSize);
    cursor = p + stringSize;
    return true;
}

bool TypeTree::ReadNodeRecursive(size_t index, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap, int depth)
{
    if (depth >= kMaxDepth)
    {
        ErrorString(kInvalidHeader);
        return false;
    }
    const char* typeName = ReadText(cursor, end);
    if (typeName == nullptr)
        return false;
    uint32_t typeReference = GetStringReference(typeName);
    // Old trees name 32-bit integers by their sized names; the engine's names are the classic ones.
    if (typeReference == CommonReference("SInt32"))
        typeReference = CommonReference("int");
    else if (typeReference == CommonReference("UInt32"))
        typeReference = CommonReference("unsigned int");
    m_Nodes[index].m_TypeStrOffset = typeReference;
    const char* memberName = ReadText(cursor, end);
    if (memberName == nullptr)
        return false;
    m_Nodes[index].m_NameStrOffset = GetStringReference(memberName);

    int32_t byteSize = 0, ignored = 0, nodeIndex = -1, typeFlags = 0, version = 0, childCount = 0;
    uint32_t metaFlags = 0;
    if (!ReadValue(cursor, end, swap, byteSize))
        return false;
    if (fileVersion == 2 && !ReadValue(cursor, end, swap, ignored))
        return false;
    if (fileVersion != 3 && !ReadValue(cursor, end, swap, nodeIndex))
        return false;
    if (!ReadValue(cursor, end, swap, typeFlags) || !ReadValue(cursor, end, swap, version))
        return false;
    if (fileVersion != 3 && !ReadValue(cursor, end, swap, metaFlags))
        return false;
    TypeTreeNode& node = m_Nodes[index];
    node.m_ByteSize = byteSize;
    node.m_Index = nodeIndex;
    node.m_TypeFlags = static_cast<uint8_t>(typeFlags);
    node.m_Version = static_cast<int16_t>(version);
    node.m_MetaFlag = metaFlags;

    if (!ReadValue(cursor, end, swap, childCount))
        return false;
    if (static_cast<uint32_t>(childCount) > kMaxChildCount)
    {
        ErrorString(kInvalidHeader);
        return false;
    }
    for (int32_t i = 0; i < childCount; ++i)
    {
        TypeTreeIterator child = AddChild(TypeTreeIterator(this, index));
        if (!ReadNodeRecursive(child.GetIndex(), cursor, end, fileVersion, swap, depth + 1))
            return false;
    }
    return true;
}

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNodes()[m_Index];
}

const char* TypeTreeIterator::Name() const
{
    const char* text = m_Tree->GetString(GetNode().m_NameStrOffset);
    return text != nullptr ? text : "";
}

const char* TypeTreeIterator::TypeName() const
{
    const char* text = m_Tree->GetString(GetNode().m_TypeStrOffset);
    return text != nullptr ? text : "";
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    uint8_t level = nodes[m_Index].m_Level;
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level <= level)
            return nodes[i].m_Level == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    uint8_t level = nodes[m_Index].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    for (size_t i = m_Index; i-- > 0;)
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator child = FirstChild();
    if (child.IsNull())
        return child;
    for (TypeTreeIterator next = child.NextSibling(); !next.IsNull(); next = next.NextSibling())
        child = next;
    return child;
}

int32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<int32_t>& offsets = m_Tree->GetByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    const char* dot = strchr(path, '.');
    size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : strlen(path);
    for (TypeTreeIterator child = FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const char* name = child.Name();
        if (strncmp(name, path, length) == 0 && name[length] == '\0')
            return dot != nullptr ? child.FindChildByPath(dot + 1) : child;
    }
    return TypeTreeIterator();
}

bool TypeTreeIterator::Equals(const TypeTreeIterator& other) const
{
    const TypeTreeNode& a = GetNode();
    const TypeTreeNode& b = other.GetNode();
    if (a.m_ByteSize != b.m_ByteSize || a.m_Version != b.m_Version || ((a.m_MetaFlag ^ b.m_MetaFlag) & 0x4000) != 0)
        return false;
    if (strcmp(Name(), other.Name()) != 0 || strcmp(TypeName(), other.TypeName()) != 0)
        return false;
    TypeTreeIterator x = FirstChild();
    TypeTreeIterator y = other.FirstChild();
    for (; !x.IsNull() && !y.IsNull(); x = x.NextSibling(), y = y.NextSibling())
        if (!x.Equals(y))
            return false;
    return x.IsNull() && y.IsNull();
}
