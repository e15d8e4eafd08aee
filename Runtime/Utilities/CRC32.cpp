#include "Runtime/Utilities/CRC32.h"

#include <array>

namespace
{
constexpr std::array<uint32_t, 256> MakeCRC32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

// Read-only data: no start-up work and nothing that can be used before it is built.
constexpr std::array<uint32_t, 256> kCRC32Table = MakeCRC32Table();

inline uint32_t UpdateByte(uint32_t state, uint8_t byte)
{
    return kCRC32Table[(state ^ byte) & 0xFFu] ^ (state >> 8);
}

uint32_t UpdateCodePointUTF8(uint32_t state, uint32_t cp)
{
    uint8_t bytes[4];
    int n;
    if (cp < 0x80)
    {
        bytes[0] = static_cast<uint8_t>(cp);
        n = 1;
    }
    else if (cp < 0x800)
    {
        bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 2;
    }
    else if (cp < 0x10000)
    {
        bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 3;
    }
    else
    {
        bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 4;
    }
    for (int i = 0; i < n; ++i)
        state = UpdateByte(state, bytes[i]);
    return state;
}
} // namespace

uint32_t CRC32Update(uint32_t state, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        state = UpdateByte(state, p[i]);
    return state;
}

void CRC32::UpdateUTF16(uint32_t& state, const uint16_t* units, size_t count)
{
    uint32_t s = state;
    for (size_t i = 0; i < count; ++i)
        s = UpdateByte(s, static_cast<uint8_t>(units[i] & 0xFFu));
    state = s;
}

uint32_t ComputePropertyNameHash(const uint16_t* units, size_t count)
{
    bool ascii = true;
    for (size_t i = 0; i < count && ascii; ++i)
        ascii = units[i] < 128;

    uint32_t state = kCRC32Start;
    if (ascii)
    {
        CRC32::UpdateUTF16(state, units, count);
        return CRC32Finish(state);
    }

    // Encode to UTF-8 on the fly; an unpaired surrogate becomes U+FFFD as in any UTF-8 conversion.
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = 0xFFFD;
        }
        state = UpdateCodePointUTF8(state, cp);
    }
    return CRC32Finish(state);
}
