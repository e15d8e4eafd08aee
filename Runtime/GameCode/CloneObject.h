// Copies of engine objects made at run time. A plain object is copied alone; a game object, or a
// component on one, is copied with its whole Transform subtree. Field data is copied through the
// binary transfers over 256-byte memory blocks, then references between the copies are redirected
// to the copies while references to anything else stay. Copies are named "<name>(Clone)" and
// awoken as objects created at run time. Main thread only.
#pragma once

#include <utility>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class Transform;

// (source instance ID, copy instance ID), sorted by source ID once collection is done.
using CloneTable = dynamic_array<std::pair<InstanceID, InstanceID>>;

// Creates the copies and copies their data; no naming and no awake. Returns the copy of source.
Object* CloneObject(Object& source, Transform* parent, CloneTable& table);
// Clone, name and place at the world position and rotation (no awake).
Object* CloneAndPlaceObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation, CloneTable& table);
// Clears the copies' hide flags and awakes them; copy becomes null when it was destroyed meanwhile.
void AwakeClonedObjects(Object*& copy, const CloneTable& table);

Object* InstantiateObject(Object& source);
// A persistent parent is refused with an error and the copy made without a parent.
Object* InstantiateObjectWithParent(Object& source, Transform& parent, bool worldPositionStays);
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
