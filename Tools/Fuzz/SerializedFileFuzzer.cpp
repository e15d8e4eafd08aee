// Feeds arbitrary bytes to the serialized-file reader: header, metadata and every object's bytes,
// which are also read member by member through their stored layout.
// Any crash, hang or huge allocation is a fault; refusals are expected.
#include <cstdarg>
#include <cstdint>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/Fuzz/FuzzerSetup.h"

namespace
{
// Reads every stored member of node by name, as a description of that exact layout would: the
// converting read's searches, skips, counts and array caches all run over the damaged bytes.
void ReadStoredMembers(ConvertingReadTransfer& transfer, const TypeTreeIterator& node, int depth)
{
    if (depth > 32)
        return;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const TypeTreeNode& stored = child.GetNode();
        if (stored.IsArray())
        {
            int32_t count = 0;
            if (!transfer.BeginArrayField(child.Name(), child.TypeName(), count))
                continue;
            TypeTreeIterator size = child.FirstChild();
            TypeTreeIterator element = size.IsNull() ? size : size.NextSibling();
            for (int32_t i = 0; i < count && i < 64 && !element.IsNull(); ++i)
            {
                if (transfer.BeginField("data", element.TypeName(), nullptr, true) == 0)
                    break;
                ReadStoredMembers(transfer, element, depth + 1);
                transfer.EndField();
            }
            transfer.EndArrayField();
            continue;
        }
        if (transfer.BeginField(child.Name(), child.TypeName(), nullptr, true) == 0)
            continue;
        if (child.FirstChild().IsNull())
        {
            uint64_t value = 0;
            transfer.ReadCurrentValue(value);
        }
        else
            ReadStoredMembers(transfer, child, depth + 1);
        transfer.EndField();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzerObjectModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data, data + size);
    SerializedFile* file = DAVOR_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    // The first byte picks a start offset so files inside a host are reached too.
    uint64_t start = size > 0 ? data[0] % 4 : 0;
    if (file->InitializeRead(DAVOR_NEW(MemoryCacheReader, kMemSerialization)(bytes), nullptr, 0, start, -1) == kSerializedFileOK)
    {
        dynamic_array<uint8_t> object(kMemSerialization);
        for (const ObjectTableEntry& row : file->GetObjects())
        {
            if (!file->ReadObjectBytes(row, object))
                __builtin_trap(); // the table promised these bytes
            file->FindObject(row.pathID);
            const TypeTree* tree = file->GetTypes()[row.typeIndex].m_TypeTree;
            if (tree == nullptr)
                continue;
            MemoryCacheReader cache(object);
            ConvertingReadTransfer transfer(file->IsSwapped() ? uint32_t(kSwapEndianess) : 0u);
            transfer.SetupConvertingRead(tree->Root(), 0, object.size()).Start(cache, 0, object.size());
            if (transfer.BeginField(tree->Root().Name(), tree->Root().TypeName(), nullptr, true) != 0)
            {
                ReadStoredMembers(transfer, tree->Root(), 0);
                transfer.EndField();
            }
            transfer.GetCachedReader().Finish();
        }
        for (uint32_t i = 0; i < file->GetTypes().size(); ++i)
            file->CompareTypeTrees(i, file->GetTypes()[i].m_TypeTree);
    }
    file->Release();
    return 0;
}
