// Applying the transfer visitors to live objects without a file: an object's serialized state as
// bytes and back, copying that state from one object onto another of the same class, and the set
// of objects an object keeps reachable through its followed references.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// Replaces the array's contents by the object's members as the binary write stores them.
void SerializeObjectToBytes(Object& object, dynamic_array<uint8_t>& bytes, uint32_t options);
// Reads the array into the object through its binary read.
void DeserializeObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t options);
// Copies source's serialized state onto destination (same class only), then lets the
// destination check itself and awake. A component keeps its own game object.
void CopyObjectSerializedState(Object& source, Object& destination);
// Adds the object and everything reachable from it through followed references.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected);
