// Composite formatting: "{index[,alignment][:specifier]}" placeholders (or argument names in
// place of the index) filled from a typed argument list, with the number formats D, E, F, X and
// a general format for integers. "{{" and "}}" stand for single braces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

namespace core
{
typedef void (*FormatArgumentFormatter)(core::string& out, core::string_ref specifier, const void* argument);

// The kind table: the argument count, bit i set when argument i carries a name, and one
// formatter per argument.
struct FormatArgumentKinds
{
    uint32_t count;
    uint32_t namedMask;
    const FormatArgumentFormatter* formatters;
};

// The value of a named argument: its name and the value its formatter reads.
struct NamedFormatArgument
{
    const char* name;
    const void* value;
};

struct FormatArgumentList
{
    const FormatArgumentKinds* kinds;
    const void* const* values;
};

core::string Format(core::string_ref format, const FormatArgumentList& arguments);
} // namespace core

// value: a pointer to int32_t. The specifier chooses D, E, F, X or the general format.
void FormatIntegerArgument(core::string& out, core::string_ref specifier, const void* value);
// value: a pointer to a zero-terminated text, appended whole.
void FormatCStringArgument(core::string& out, core::string_ref specifier, const void* value);

// Decimal digits, left-padded with "0" to minimumDigits.
void AppendDecimal(core::string& out, int minimumDigits, uint64_t value);
// d.ddd followed by "E+" or "e+" and the exponent with at least minimumExponentDigits digits; a
// dropped digit of 5 or more rounds the last kept digit up (carrying through nines).
void AppendScientific(core::string& out, int precision, int minimumExponentDigits, bool upperCase, uint64_t value);
