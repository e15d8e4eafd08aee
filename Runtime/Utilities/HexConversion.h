// Byte strings to hexadecimal text and back, two digits per byte, high nibble first.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes 2 * count lower-case digits; no terminator is written.
void BytesToHexString(const void* bytes, size_t count, char* out);

// Decodes 2 * count characters into count bytes. Digits '0'-'9', letters of either case;
// the text is not checked: the caller supplies 2 * count readable characters.
void HexStringToBytes(const char* text, size_t count, void* out);

// The value of one hexadecimal digit, or -1 for any other character.
int HexDigitValue(char c);
