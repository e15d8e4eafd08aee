// TypeTree: the stored description of a class's serialized layout, one 24-byte node per member
// in depth-first pre-order with names as references into the tree's own string buffer or (bit
// 31) into the built-in common string buffer. Read from serialized files in two encodings,
// built from live objects by TypeTreeBuildTransfer, walked with TypeTreeIterator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

struct TypeTreeNode
{
    int16_t m_Version = 1;
    uint8_t m_Level = 0;
    uint8_t m_TypeFlags = 0; // kTypeFlagIsArray
    uint32_t m_TypeStrOffset = 0;
    uint32_t m_NameStrOffset = 0;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    uint32_t m_MetaFlag = 0;

    static constexpr uint8_t kTypeFlagIsArray = 1;
    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    bool IsArray() const { return (m_TypeFlags & kTypeFlagIsArray) != 0; }
};
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is stored as is");

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const;
    const char* Name() const;
    const char* TypeName() const;
    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    int32_t ByteOffset() const;
    TypeTreeIterator FindChildByPath(const char* path) const;
    bool Equals(const TypeTreeIterator& other) const;

    friend bool operator==(const TypeTreeIterator& a, const TypeTreeIterator& b) { return a.m_Tree == b.m_Tree && (a.m_Tree == nullptr || a.m_Index == b.m_Index); }

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void SetTypeName(const TypeTreeIterator& it, const char* text) { GetNode(it).m_TypeStrOffset = GetStringReference(text); }
    void SetMemberName(const TypeTreeIterator& it, const char* text) { GetNode(it).m_NameStrOffset = GetStringReference(text); }
    void SetByteOffset(const TypeTreeIterator& it, int32_t offset);
    TypeTreeNode& GetNode(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }
    // Resets to a tree holding only a fresh root.
    void Clear();

    // Reads a stored tree at cursor (advanced past it); false when the data is short or invalid.
    static bool ReadFromFile(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap);
    // The text of a reference; null for a reference outside both buffers.
    const char* GetString(uint32_t reference) const;
    uint32_t GetStringReference(const char* text);

    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

private:
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadNodeRecursive(size_t index, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swap, int depth);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};
