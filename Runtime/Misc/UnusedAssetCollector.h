// The collector of unreferenced engine objects: one mark-and-sweep over every live object. Scene
// objects, components made at run time, global managers and whatever the root callbacks mark are
// roots; references are followed through each class's remap transfer; every candidate nothing
// reached leaves the registry and is destroyed in batches. Main thread only.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"

struct GarbageCollectorMarker;

// Runs one collection. scanScriptReferences: what script code still reaches (from static fields,
// from the script objects of reached script components and their running coroutines) is kept,
// and script components' fields are not walked; without a script runtime they are walked by
// their fields. keepRuntimeObjects: nothing created at run time is unloaded. Script-only assets
// about to be unloaded hear OnDisable first, when their script wants it.
void UnloadUnusedAssetsImmediate(bool scanScriptReferences, bool keepRuntimeObjects);

// For root callbacks (GlobalCallbacks::collectUnloadRoots): keeps the object of an ID.
void MarkInstanceIDReachable(InstanceID id, GarbageCollectorMarker& marker);

// Held by the collector for a whole run; others that must not overlap it take it too.
void LockGarbageCollector();
void UnlockGarbageCollector();
