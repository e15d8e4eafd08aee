// Persistent class numbers (ClassIDs) of the engine's native classes, as stored in serialized
// files: kObjectClassID, kGameObjectClassID, ... Add a class to ClassIDList.h.
#pragma once

#include <cstdint>

enum ClassIDNumber : int32_t
{
#define DAVOR_CLASS_ID(Name, number) k##Name##ClassID = number,
#include "Runtime/BaseClasses/ClassIDList.h"
#undef DAVOR_CLASS_ID
};
