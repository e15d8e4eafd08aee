#include "Modules/AssetBundle/AssetBundleManifest.h"

#include "Runtime/Serialize/ObjectTransfers.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(AssetBundleManifest, 290, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(AssetBundleManifest)

AssetBundleManifest::AssetBundleManifest(MemLabelId label, CreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(61);
}
