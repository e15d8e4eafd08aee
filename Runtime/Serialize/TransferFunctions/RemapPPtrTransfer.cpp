#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include "Runtime/BaseClasses/Object.h"

InstanceIDRemapTransfer::InstanceIDRemapTransfer(uint32_t options, bool writeBack)
    : TransferBase(options), m_MetaFlags(kMemSerialization), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferFlags);
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID oldID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kFollowReferenceMask) == 0)
        return oldID;
    // A followed reference to a stored object that is not in memory yet loads it: its own
    // references belong to the collection too.
    Object* object = Object::FindOrLoadObject(oldID);
    if (object == nullptr)
        return oldID;
    if (!m_Collected.insert(oldID).second)
        return oldID;
    InstanceIDRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->TransferRemap(transfer);
    return oldID;
}
