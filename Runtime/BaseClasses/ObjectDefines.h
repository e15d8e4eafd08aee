// The small vocabulary shared by every engine object: instance IDs, creation modes, awake modes
// and the runtime type index. Kept apart from Object.h so that headers which only pass these
// values around stay light.
#pragma once

#include <cstdint>

// Names one live engine object. 0 names none; run-time objects get negative even numbers,
// objects of serialized files positive ones.
using InstanceID = int32_t;
inline constexpr InstanceID kInstanceIDNone = 0;

// Dense number of a class in the pre-order walk of the class tree (see TypeRegistry.h).
using RuntimeTypeIndex = uint32_t;
inline constexpr RuntimeTypeIndex kRuntimeTypeIndexUnassigned = 0x80000000u;
// The most classes the registry numbers (runtime table, per-type object sets, attribute sets).
inline constexpr uint32_t kMaxRuntimeTypeCount = 1024;

// How a new object reaches the object registry.
enum class CreationMode : int32_t
{
    Default = 0,           // registered under the object mutex
    FromLoadingThread = 1, // a known ID is registered later by the loading code
    RegistryLocked = 2,    // the caller holds the object mutex
};

// Why AwakeAfterLoad runs.
enum AwakeMode : int32_t
{
    kAwakeDefault = 0,
    kAwakeLoadedFromFile = 3,
    kAwakeCreatedAtRuntime = 4, // created or cloned at run time
    kAwakeActivation = 8,       // switched on by a game object's activation
};

class Object;
struct TypeRecord;
