// Small routines of the player that other engine parts call: its platform facts, a time stamp
// and a short sleep, the download-cache handle check, the run-in-background setting, the scene
// game objects a scene unload destroys, and the welding of duplicate vertices.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// The runtime platform number scripts and analytics see (8) and the operating system family (0).
int32_t GetRuntimePlatform();
int32_t GetOperatingSystemFamily();
// Calendar time in seconds.
int64_t GetTimeStamp();
void SleepTenMilliseconds();
// Whether the download-cache manager knows a cache with this handle.
bool IsCacheValid(int32_t handle);
// True when the player settings exist and ask to run in the background.
bool GetRunInBackground();
// Appends the instance ID of every live game object that is neither stored in a file nor marked
// to survive unloading (hide flag 4).
void CollectSceneGameObjects(dynamic_array<InstanceID>& out);

// Per-vertex attributes compared when welding: four floats within 1e-6, four values bit for bit.
struct WeldVertexAttributes
{
    float values[4];
    uint32_t bits[4];
};

// Merges vertices with exactly equal positions (and matching attributes, when given) that meet
// in the same hash bucket. remap gets, for each input vertex, its output vertex. False (nothing
// changed) when every vertex stays; otherwise positions and attributes keep the first of each
// group in order and the indices are rewritten.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldVertexAttributes>& attributes,
                  dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap);
bool WeldVerticesNoAttributes(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap);
