// The collector of unreferenced engine objects: one mark-and-sweep over every live object. Scene
// objects, components made at run time, global managers and whatever the root callbacks mark are
// roots; references are followed through each class's remap transfer; every candidate nothing
// reached leaves the registry and is destroyed in batches. Main thread only.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"

struct GarbageCollectorMarker;

// Runs one collection. scanScriptReferences: script objects are kept alive by script code
// (needs the script runtime's liveness scan; without it script objects are walked by their
// fields); keepRuntimeObjects: nothing created at run time is unloaded.
void UnloadUnusedAssetsImmediate(bool scanScriptReferences, bool keepRuntimeObjects);

// For root callbacks (GlobalCallbacks::collectUnloadRoots): keeps the object of an ID.
void MarkInstanceIDReachable(InstanceID id, GarbageCollectorMarker& marker);

// Held by the collector for a whole run; others that must not overlap it take it too.
void LockGarbageCollector();
void UnlockGarbageCollector();
