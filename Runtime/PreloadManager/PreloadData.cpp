#include "Runtime/PreloadManager/PreloadData.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Serialize/ObjectTransfers.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(PreloadData, kPreloadDataClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(PreloadData)

PreloadData::PreloadData(MemLabelId label, CreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(kMemString)
{
}
