#include "Runtime/Serialize/SerializationUtility.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TypeTree.h"

void SerializeObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options)
{
    bytes.clear();
    bytes.shrink_to_fit();
    MemoryCacheWriter cache(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Start(cache);
    object.TransferWrite(transfer);
    bool finished = transfer.GetCachedWriter().Finish();
    if (!finished || transfer.GetCachedWriter().GetPosition() != bytes.size())
        ErrorString("Error while writing serialized data.");
}

void DeserializeObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options)
{
    MemoryCacheReader cache(bytes);
    BinaryReadTransfer transfer(options, object.GetMemoryLabel());
    transfer.GetCachedReader().Start(cache, 0, bytes.size());
    object.TransferRead(transfer);
    bool outOfRange = transfer.GetCachedReader().IsOutOfRange();
    size_t reached = transfer.GetCachedReader().Finish();
    if (reached > bytes.size() || outOfRange)
        ErrorString("Error while reading serialized data.");
}

namespace
{
// Script components of one native class store the fields of their scripts: their layouts match
// only when the in-memory type trees do.
bool SameScriptLayout(Object& source, Object& destination)
{
    if (!source.IsManagedObjectHost())
        return true;
    TypeTree sourceTree(kMemTempAlloc);
    TypeTree destinationTree(kMemTempAlloc);
    BuildObjectTypeTree(source, sourceTree, kSerializeForInMemoryCopy);
    BuildObjectTypeTree(destination, destinationTree, kSerializeForInMemoryCopy);
    return sourceTree.Root().Equals(destinationTree.Root());
}
} // namespace

void CopyObjectSerializedState(Object& source, Object& destination)
{
    if (source.GetTypeRecord() != destination.GetTypeRecord() || !SameScriptLayout(source, destination))
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializeObjectToBytes(source, bytes, kSerializeForInMemoryCopy);
    DeserializeObjectFromBytes(destination, bytes, kSerializeForInMemoryCopy);
    destination.CheckConsistency();
    destination.AwakeAfterLoad(kAwakeDefault);
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), kFollowReferenceMask);
}
