// Two small numbers per native class, by runtime type index: the priority the loading code gives
// its newly loaded objects before awaking them, and the execution order of classes that host no
// script (objects hosting a script take their script's order). One table from engine start-up
// until shutdown.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"

struct TypeRecord;

namespace ClassOrderTable
{
// Priority 21: none set.
inline constexpr int32_t kNoPriority = 21;

// One (21, 0) pair per registered runtime type index.
void Create();
void Destroy();
bool IsCreated();
// Ignores a type without a runtime type index; grows the table with (0, 0) pairs when needed.
void Set(const TypeRecord* type, int32_t priority, int32_t executionOrder);
int32_t GetPriority(const TypeRecord* type);
// A script host's order comes from its script cache (0 without one); other objects use their
// class's pair, or the given type's when one is given; 0 when the object cannot be found.
int32_t GetExecutionOrder(InstanceID id, const TypeRecord* typeForNonScripts = nullptr);
bool IsExecutedBefore(InstanceID a, InstanceID b);
} // namespace ClassOrderTable
