// Test support for serialized files: a byte builder for hand-written files (independent of the
// writer), opening bytes held in memory, and a small type tree.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

// Appends fields in little- or big-endian order.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    bool big = false;

    template <class T>
    ByteBuilder& Put(T value)
    {
        uint8_t b[sizeof(T)];
        memcpy(b, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(big ? b[sizeof(T) - 1 - i] : b[i]);
        return *this;
    }
    ByteBuilder& Text(const char* text)
    {
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return *this;
    }
    ByteBuilder& Raw(std::initializer_list<uint8_t> raw)
    {
        bytes.insert(bytes.end(), raw);
        return *this;
    }
    ByteBuilder& AlignFrom(size_t base)
    {
        while ((bytes.size() - base) % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

inline void PutBE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

inline uint32_t GetBE32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// A serialized file opened over bytes kept alive by the holder.
struct OpenedFile
{
    dynamic_array<uint8_t> bytes;
    SerializedFile* file = nullptr;
    int result = 0;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        if (file != nullptr)
            file->Release();
    }
    int Open(const std::vector<uint8_t>& data, uint32_t options = 0, uint64_t start = 0, int64_t size = -1)
    {
        bytes.assign(data.begin(), data.end());
        return OpenHeld(options, start, size);
    }
    int Open(const dynamic_array<uint8_t>& data, uint32_t options = 0, uint64_t start = 0, int64_t size = -1)
    {
        bytes.assign(data.begin(), data.end());
        return OpenHeld(options, start, size);
    }
    int OpenHeld(uint32_t options, uint64_t start, int64_t size)
    {
        file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        result = file->InitializeRead(DAVOR_NEW(MemoryCacheReader, kMemSerialization)(bytes), nullptr, options, start, size);
        return result;
    }
};

// Base(Thing) { int m_Value; UInt8 m_Flag (aligned); PPtr m_Script { int m_FileID; int m_PathID } }
inline void BuildSmallTree(TypeTree& tree, const char* typeName = "Thing")
{
    tree.Clear();
    TypeTreeIterator root = tree.Root();
    tree.SetTypeName(root, typeName);
    tree.SetMemberName(root, "Base");
    tree.GetNode(root).m_ByteSize = 16;
    TypeTreeIterator value = tree.AddChild(tree.Root());
    tree.SetTypeName(value, "int");
    tree.SetMemberName(value, "m_Value");
    tree.GetNode(value).m_ByteSize = 4;
    TypeTreeIterator flag = tree.AddChild(tree.Root());
    tree.SetTypeName(flag, "UInt8");
    tree.SetMemberName(flag, "m_Flag");
    tree.GetNode(flag).m_ByteSize = 1;
    tree.GetNode(flag).m_MetaFlag = 0x4000;
    TypeTreeIterator script = tree.AddChild(tree.Root());
    tree.SetTypeName(script, "PPtr<MonoScript>");
    tree.SetMemberName(script, "m_Script");
    tree.GetNode(script).m_ByteSize = 8;
    TypeTreeIterator fileID = tree.AddChild(script);
    tree.SetTypeName(fileID, "int");
    tree.SetMemberName(fileID, "m_FileID");
    tree.GetNode(fileID).m_ByteSize = 4;
    TypeTreeIterator pathID = tree.AddChild(script);
    tree.SetTypeName(pathID, "int");
    tree.SetMemberName(pathID, "m_PathID");
    tree.GetNode(pathID).m_ByteSize = 4;
    for (size_t i = 0; i < tree.GetNodes().size(); ++i)
        tree.GetNode(TypeTreeIterator(&tree, i)).m_Index = static_cast<int32_t>(i);
}
