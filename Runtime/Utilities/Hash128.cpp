#include "Runtime/Utilities/Hash128.h"

#include "Runtime/Utilities/HexConversion.h"
#include "Runtime/Utilities/SpookyHash.h"

void Hash128ToChars(const Hash128& hash, char out[33])
{
    BytesToHexString(hash.hashData.bytes, 16, out);
    out[32] = '\0';
}

core::string Hash128ToString(const Hash128& hash)
{
    char text[33];
    Hash128ToChars(hash, text);
    return core::string(text, 32);
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    if (text == nullptr || length < 2)
        return hash;
    const size_t pairs = length / 2 < 16 ? length / 2 : 16;
    for (size_t i = 0; i < pairs; ++i)
    {
        const int hi = HexDigitValue(text[i * 2]);
        const int lo = HexDigitValue(text[i * 2 + 1]);
        hash.hashData.bytes[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return hash;
}

Hash128 ComputeHash128(const void* data, size_t length)
{
    uint64_t a = 0;
    uint64_t b = 0;
    SpookyHash::Hash128(data, length, a, b);
    return Hash128(a, b);
}
