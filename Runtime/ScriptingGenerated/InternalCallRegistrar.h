// Registers every internal call of this build with the script runtime, once, before the root
// domain exists (the script runtime's start calls it first).
#pragma once

#include <cstddef>

void InternalCallRegistrar();
