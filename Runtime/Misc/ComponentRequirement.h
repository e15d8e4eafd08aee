// The component dependency tables the object model consults when a component is added to or
// removed from a game object: the classes a class requires, the classes it conflicts with, and
// whether a game object may hold several components of it. Filled once, on the first query: the
// requirements from the modules' descriptions ("Core" first, then the module registry's order),
// the rest from ComponentRequirementList.h; a requirement or conflict of a class applies to its
// derived classes too. Main thread only.
#pragma once

#include "Runtime/Utilities/dynamic_array.h"

struct TypeRecord;

using ComponentTypeList = dynamic_array<const TypeRecord*>;

// The classes the class requires (may repeat a class); empty when none or for an unregistered class.
const ComponentTypeList& FindRequiredComponents(const TypeRecord* type);
// The classes the class conflicts with; empty when none.
const ComponentTypeList& FindConflictingComponents(const TypeRecord* type);
bool IsMultipleComponentAllowed(const TypeRecord* type);
