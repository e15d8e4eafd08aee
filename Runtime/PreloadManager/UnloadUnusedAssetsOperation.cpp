#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(MemLabelId label, bool scanScriptReferences, bool keepRuntimeObjects)
    : PreloadManagerOperation(label)
    , m_ScanScriptReferences(scanScriptReferences)
    , m_KeepRuntimeObjects(keepRuntimeObjects)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssetsImmediate(m_ScanScriptReferences, m_KeepRuntimeObjects);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scanScriptReferences, bool keepRuntimeObjects)
{
    UnloadUnusedAssetsOperation* operation =
        DAVOR_NEW(UnloadUnusedAssetsOperation, kMemDefault)(kMemDefault, scanScriptReferences, keepRuntimeObjects);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
