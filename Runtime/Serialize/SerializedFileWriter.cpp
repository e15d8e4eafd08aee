#include "Runtime/Serialize/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRecord.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Appends values in the file's byte order; single bytes and texts are never swapped.
struct Emitter
{
    dynamic_array<uint8_t>& out;
    size_t base;
    bool swap;

    template <class T>
    void Write(T value)
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        if (swap)
            std::reverse(bytes, bytes + sizeof(T));
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
    void WriteText(const char* text) { out.insert(out.end(), text, text + strlen(text) + 1); }
    void WriteHash(const uint32_t (&words)[4])
    {
        for (uint32_t w : words)
            Write(w);
    }
    void Align()
    {
        while ((out.size() - base) % 4 != 0)
            out.push_back(0);
    }
    void WritePathID(int version, int64_t pathID)
    {
        if (version < 14)
        {
            Write(static_cast<int32_t>(pathID));
            return;
        }
        Align();
        Write(pathID);
    }
};

void WriteTreeNode(Emitter& e, const TypeTree& tree, const TypeTreeIterator& it, int version)
{
    const TypeTreeNode& node = it.GetNode();
    e.WriteText(it.TypeName());
    e.WriteText(it.Name());
    e.Write(node.m_ByteSize);
    if (version == 2)
        e.Write(int32_t(0));
    if (version != 3)
        e.Write(node.m_Index);
    e.Write(int32_t(node.m_TypeFlags));
    e.Write(int32_t(node.m_Version));
    if (version != 3)
        e.Write(node.m_MetaFlag);
    int32_t childCount = 0;
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling())
        ++childCount;
    e.Write(childCount);
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling())
        WriteTreeNode(e, tree, child, version);
}

// The two stored encodings of a tree: the flat node blob, or nested nodes with texts.
void WriteTypeTree(Emitter& e, const TypeTree& tree, int version)
{
    if (version == 10 || version >= 12)
    {
        const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
        const dynamic_array<char>& strings = tree.GetStringBuffer();
        e.Write(static_cast<uint32_t>(nodes.size()));
        e.Write(static_cast<uint32_t>(strings.size()));
        for (const TypeTreeNode& node : nodes)
        {
            e.Write(node.m_Version);
            e.Write(node.m_Level);
            e.Write(node.m_TypeFlags);
            e.Write(node.m_TypeStrOffset);
            e.Write(node.m_NameStrOffset);
            e.Write(node.m_ByteSize);
            e.Write(node.m_Index);
            e.Write(node.m_MetaFlag);
        }
        e.out.insert(e.out.end(), strings.begin(), strings.end());
        return;
    }
    WriteTreeNode(e, tree, tree.Root(), version);
}

void PutBigEndian(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}
} // namespace

SerializedFileWriter::SerializedFileWriter(int version, bool bigEndian)
    : m_Version(version)
    , m_BigEndian(bigEndian)
    , m_EngineVersion(SerializedFile::kEngineVersion)
{
}

SerializedFileWriter::~SerializedFileWriter()
{
    for (TypeTree* tree : m_OwnedTrees)
        DAVOR_DELETE(tree, kMemTypeTree);
    for (StoredObject* object : m_Objects)
        DAVOR_DELETE(object, kMemSerialization);
    for (External* external : m_Externals)
        DAVOR_DELETE(external, kMemSerialization);
}

uint32_t SerializedFileWriter::AddType(const Type& type)
{
    m_Types.push_back(type);
    return static_cast<uint32_t>(m_Types.size() - 1);
}

void SerializedFileWriter::AddExternal(const External& external)
{
    m_Externals.push_back(DAVOR_NEW(External, kMemSerialization)(external));
}

SerializedFileWriter::StoredObject& SerializedFileWriter::AddObject(int64_t pathID, uint32_t typeIndex, const void* data, size_t size)
{
    StoredObject* object = DAVOR_NEW(StoredObject, kMemSerialization)();
    object->pathID = pathID;
    object->typeIndex = typeIndex;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    object->data.assign(bytes, bytes + size);
    m_Objects.push_back(object);
    return *object;
}

uint32_t SerializedFileWriter::AddObject(int64_t pathID, Object& object)
{
    int32_t classID = object.GetTypeRecord()->GetClassID();
    uint32_t typeIndex = static_cast<uint32_t>(m_Types.size());
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        if (m_Types[i].classID == classID && m_Types[i].scriptTypeIndex == -1)
            typeIndex = static_cast<uint32_t>(i);
    }
    if (typeIndex == m_Types.size())
    {
        TypeTree* tree = DAVOR_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        BuildObjectTypeTree(object, *tree, 0);
        m_OwnedTrees.push_back(tree);
        Type type;
        type.classID = classID;
        type.tree = tree;
        AddType(type);
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
    transfer.GetCachedWriter().Start(cache);
    object.TransferWrite(transfer);
    transfer.GetCachedWriter().Finish();
    AddObject(pathID, typeIndex, bytes.data(), bytes.size());
    return typeIndex;
}

void SerializedFileWriter::AddScriptType(int32_t localFileIndex, int64_t pathID)
{
    m_ScriptTypes.push_back(localFileIndex);
    m_ScriptTypes.push_back(pathID);
}

void SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& out, const dynamic_array<uint32_t>& order, const dynamic_array<uint32_t>& starts) const
{
    const int version = m_Version;
    Emitter e{out, out.size(), m_BigEndian};
    if (version >= 7)
        e.WriteText(m_EngineVersion.c_str());
    if (version >= 8)
        e.Write(m_TargetPlatform);
    if (version >= 13)
        e.Write(uint8_t(m_TypeTrees ? 1 : 0));
    const bool trees = version < 13 || m_TypeTrees;

    e.Write(static_cast<int32_t>(m_Types.size()));
    for (const Type& type : m_Types)
    {
        e.Write(type.classID);
        if (version >= 16)
            e.Write(type.stripped);
        int16_t scriptIndex = version >= 17 ? type.scriptTypeIndex : int16_t(-1);
        if (version >= 17)
            e.Write(scriptIndex);
        if (version >= 13)
        {
            // Before 16 every negative class ID reads as -1; from 16 only -1 itself is "no class".
            bool noClass = version < 16 ? type.classID < 0 : type.classID == -1;
            if (noClass || type.classID == 114 || scriptIndex >= 0)
                e.WriteHash(type.scriptID);
            e.WriteHash(type.typeHash);
        }
        if (trees && type.tree != nullptr)
            WriteTypeTree(e, *type.tree, version);
    }

    if (version >= 7 && version <= 13)
        e.Write(int32_t(1));
    e.Write(static_cast<int32_t>(order.size()));
    for (size_t k = 0; k < order.size(); ++k)
    {
        const StoredObject& object = *m_Objects[order[k]];
        const Type& type = m_Types[object.typeIndex];
        e.WritePathID(version, object.pathID);
        e.Write(starts[k]);
        e.Write(static_cast<uint32_t>(object.data.size()));
        e.Write(version >= 16 ? object.typeIndex : static_cast<uint32_t>(type.classID));
        if (version < 16)
            e.Write(static_cast<int16_t>(type.classID));
        if (version < 11)
            e.Write(uint16_t(0));
        if (version >= 11 && version <= 16)
            e.Write(static_cast<int16_t>(object.scriptTypeIndex != -2 ? object.scriptTypeIndex : type.scriptTypeIndex));
        if (version == 15 || version == 16)
            e.Write(static_cast<uint8_t>(object.stripped >= 0 ? object.stripped : type.stripped));
    }

    if (version >= 11)
    {
        e.Write(static_cast<int32_t>(m_ScriptTypes.size() / 2));
        for (size_t i = 0; i < m_ScriptTypes.size(); i += 2)
        {
            e.Write(static_cast<int32_t>(m_ScriptTypes[i]));
            e.WritePathID(version, m_ScriptTypes[i + 1]);
        }
    }
    e.Write(static_cast<int32_t>(m_Externals.size()));
    for (const External* external : m_Externals)
    {
        if (version >= 6)
            e.WriteText("");
        if (version >= 5)
        {
            e.WriteHash(external->guid);
            e.Write(external->type);
        }
        e.WriteText(external->path.c_str());
    }
    if (version >= 5)
        e.WriteText(m_UserInformation.c_str());
}

void SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    dynamic_array<uint32_t> order(kMemSerialization);
    for (uint32_t i = 0; i < m_Objects.size(); ++i)
        order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return m_Objects[a]->pathID < m_Objects[b]->pathID; });

    // Object data: each object starts on an 8-byte boundary relative to the data offset.
    dynamic_array<uint8_t> data(kMemSerialization);
    dynamic_array<uint32_t> starts(kMemSerialization);
    for (uint32_t index : order)
    {
        while (data.size() % 8 != 0)
            data.push_back(0);
        starts.push_back(static_cast<uint32_t>(data.size()));
        const dynamic_array<uint8_t>& bytes = m_Objects[index]->data;
        data.insert(data.end(), bytes.begin(), bytes.end());
    }

    out.clear();
    out.resize_initialized(SerializedFile::kHeaderSize, 0);
    uint32_t metadataSize;
    uint32_t dataOffset = 0;
    if (m_Version >= 9)
    {
        WriteMetadata(out, order, starts);
        metadataSize = static_cast<uint32_t>(out.size() - SerializedFile::kHeaderSize);
        while (out.size() % 16 != 0)
            out.push_back(0);
        dataOffset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), data.begin(), data.end());
        out[16] = m_BigEndian ? 1 : 0;
    }
    else
    {
        // Old layout: data from the start, metadata at the end behind its byte-order byte. The
        // header still takes the first 20 bytes, so object data begins after it.
        out.clear();
        out.resize_initialized(SerializedFile::kHeaderSize, 0);
        dynamic_array<uint32_t> shifted(starts);
        for (uint32_t& start : shifted)
            start += SerializedFile::kHeaderSize;
        out.insert(out.end(), data.begin(), data.end());
        size_t metadataStart = out.size();
        out.push_back(m_BigEndian ? 1 : 0);
        WriteMetadata(out, order, shifted);
        metadataSize = static_cast<uint32_t>(out.size() - metadataStart);
    }
    PutBigEndian(out.data() + 0, metadataSize);
    PutBigEndian(out.data() + 4, static_cast<uint32_t>(out.size()));
    PutBigEndian(out.data() + 8, static_cast<uint32_t>(m_Version));
    PutBigEndian(out.data() + 12, dataOffset);
}
