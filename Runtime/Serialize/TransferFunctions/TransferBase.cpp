#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

namespace
{
PersistentReferenceTranslation s_Translation;
}

void SetPersistentReferenceTranslation(const PersistentReferenceTranslation& translation)
{
    s_Translation = translation;
}

const PersistentReferenceTranslation& GetPersistentReferenceTranslation()
{
    return s_Translation;
}

void TransferBase::InstanceIDToFileIdentifier(InstanceID id, int32_t& fileID, int64_t& pathID) const
{
    if (s_Translation.instanceIDToLocalKey != nullptr)
        s_Translation.instanceIDToLocalKey(id, fileID, pathID);
    else
    {
        fileID = id;
        pathID = 0;
    }
}

InstanceID TransferBase::FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) const
{
    if (s_Translation.localKeyToInstanceID != nullptr)
        return s_Translation.localKeyToInstanceID(fileID, pathID);
    return fileID;
}
