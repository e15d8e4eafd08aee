#include "Runtime/Utilities/HexConversion.h"

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

inline uint8_t UncheckedNibble(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A' + 10);
    return static_cast<uint8_t>(c - 'a' + 10);
}
} // namespace

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[i * 2] = kHexDigits[p[i] >> 4];
        out[i * 2 + 1] = kHexDigits[p[i] & 0xF];
    }
}

void HexStringToBytes(const char* text, size_t count, void* out)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>((UncheckedNibble(text[i * 2]) << 4) | (UncheckedNibble(text[i * 2 + 1]) & 0xF));
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
