#include "Runtime/Misc/RuntimeInitialize.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
bool s_RuntimeInitialized = false;
}

bool InitializeRuntime()
{
    if (s_RuntimeInitialized)
        return false;
    s_RuntimeInitialized = true;
    // Before any other engine thread starts.
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    CreateFileSystem();
    StaticInitRegistry::InitializeAll();
    return true;
}

void CleanupRuntime()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    StaticInitRegistry::CleanupAll();
    // A file system made again later starts from an empty base folder.
    DestroyFileSystem();
    CleanupPlayerLoop();
    MemoryManagerInstance().FrameMaintenance(true);
    ReleaseLogHandlers();
    MemoryManagerInstance().ThreadCleanup();
}

bool IsRuntimeInitialized()
{
    return s_RuntimeInitialized;
}
