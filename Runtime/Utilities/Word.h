// The engine's small text functions over core::string and zero-terminated texts: number
// parsing and formatting, ASCII case-insensitive comparison, searching, splitting, replacing
// and trimming. None of them logs: failures are results (0, empty, false, null).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// Copies at most destinationSize - 1 bytes of the source and always terminates.
void strcpy_truncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength);
void strcpy_truncate(char* destination, const char* source, size_t destinationSize);
