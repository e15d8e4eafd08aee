// The background half of an unused-asset collection: the preload thread releases serialized
// files nothing keeps, then the main thread runs the collector. The preload thread performs
// nothing else until the main-thread step ran.
#pragma once

#include "Runtime/PreloadManager/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelId label, bool scanScriptReferences, bool keepRuntimeObjects);

    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowsOverlap() override { return false; }
    const char* GetDebugName() override { return "UnloadUnusedAssets"; }

private:
    bool m_ScanScriptReferences;
    bool m_KeepRuntimeObjects;
};

// Creates and queues one; the caller owns the returned reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool scanScriptReferences, bool keepRuntimeObjects);
