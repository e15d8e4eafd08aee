// The engine's small text functions over core::string and zero-terminated texts: number
// parsing and formatting, ASCII case-insensitive comparison, searching, splitting, replacing
// and trimming. None of them logs: failures are results (0, empty, false, null).
// Strings they create use the String label.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// Copies at most destinationSize - 1 bytes of the source and always terminates.
void strcpy_truncate(char* destination, const char* source, size_t destinationSize, size_t sourceLength);
void strcpy_truncate(char* destination, const char* source, size_t destinationSize);

// Numbers to text ("%i", "%u", "%lli", "%llu", "%f").
core::string IntToString(int32_t value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UnsignedInt64ToString(uint64_t value);
core::string DoubleToString(double value);
// A byte count for reports: "Unknown" when negative, else B, KB, MB or GB.
core::string FormatBytes(int64_t bytes);

// Decimal text to numbers: leading white space skipped, one optional sign, digits up to the
// first non-digit. Empty or blank text gives 0; the unsigned forms give 0 for a minus sign.
int32_t StringToInt(core::string_ref text);
int64_t StringToInt64(core::string_ref text);
uint32_t StringToUInt32(core::string_ref text);
uint64_t StringToUInt(core::string_ref text);
// Sign, digits and an optional fraction (no exponent); outCount gets the characters used.
float StringToFloat(const char* text, int* outCount = nullptr);
// Digits with at most one leading sign and at most one '.' or ','; at least one digit.
bool IsStringNumber(core::string_ref text);

inline char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char ToUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
core::string ToLower(core::string_ref text);
core::string ToUpper(core::string_ref text);

// Byte-wise comparison; the difference of the first differing bytes.
int StrCmp(const char* a, const char* b);
// The same with 'A' to 'Z' folded to lower case.
int StrICmp(const char* a, const char* b);
int StrICmp(core::string_ref a, core::string_ref b);
// Compares at most n bytes, stopping at a zero byte.
int StrNCmp(const char* a, const char* b, size_t n);
int StrNICmp(const char* a, const char* b, size_t n);

bool BeginsWith(core::string_ref text, core::string_ref prefix);
bool BeginsWithCaseInsensitive(core::string_ref text, core::string_ref prefix);
// Ignores ASCII case; EndsWithCaseSensitive compares bytes.
bool EndsWith(core::string_ref text, core::string_ref suffix);
bool EndsWithCaseSensitive(core::string_ref text, core::string_ref suffix);

// The first place of pattern within the first n bytes of text (stopping at a zero byte);
// null when absent; an empty pattern matches at the start.
const char* StrNStr(const char* text, size_t n, const char* pattern);
const char* StrStr(const char* text, const char* pattern);
// One or more letters immediately followed by "://".
bool IsURL(core::string_ref text);

// Appends the non-empty pieces between separators. maxCount 1 yields the whole text as one
// piece; with maxCount n >= 2 the rest of the text after n - 1 pieces is the last piece;
// 0 or less means no limit.
void Split(core::string_ref text, char separator, dynamic_array<core::string>& out, int maxCount = 0);
void Split(core::string_ref text, char separator, dynamic_array<core::string_ref>& out, int maxCount = 0);
void Split(const char* text, size_t length, char separator, dynamic_array<core::string>& out);

// Replaces every occurrence of find from start on; nothing for an empty find text.
void ReplaceAll(core::string& text, core::string_ref find, core::string_ref replacement, size_t start = 0);
// The text without the leading and trailing characters of the set.
core::string Trim(core::string_ref text, core::string_ref set = " \t\n\v\f\r");

// Turns every backslash into '/'.
void ConvertSeparatorsToForwardSlash(char* text);
void ConvertSeparatorsToForwardSlash(core::string& text);

core::string Concat(const char* a, const char* b);
core::string Concat(const core::string& a, const char* b);
// a, then the separator only when a and b are both non-empty, then b.
core::string Join(core::string_ref a, core::string_ref separator, core::string_ref b);
