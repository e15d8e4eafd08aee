// Conversion between UTF-8 and UTF-16 for texts crossing to the script layer, text rendering
// and the platform. Invalid UTF-8 is refused as a whole; UTF-16 is encoded as it comes
// (an unpaired surrogate becomes its own 3-byte sequence).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// out must have room for length units. Returns false (outCount 0) for an invalid sequence.
// A sequence cut short by the end of the text ends the conversion with what came before it.
bool ConvertUTF8toUTF16(const char* text, size_t length, uint16_t* out, size_t& outCount);
// The same, but an invalid byte becomes U+FFFD and the conversion goes on; a sequence cut
// short at the end also becomes U+FFFD. Returns the unit count.
size_t ConvertUTF8toUTF16Lenient(const char* text, size_t length, uint16_t* out);
// out must have room for 4 bytes per unit. Returns true and the byte count.
bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* out, size_t& outLength);

// Forms over the engine's containers; the output is replaced.
bool ConvertUTF8toUTF16(core::string_ref text, dynamic_array<uint16_t>& out);
bool ConvertUTF16toUTF8(const uint16_t* units, size_t count, core::string& out);
