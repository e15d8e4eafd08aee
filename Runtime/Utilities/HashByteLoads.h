// Unaligned little-endian word loads shared by the byte-oriented hash functions.
#pragma once

#include <cstdint>
#include <cstring>

namespace hashdetail
{
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
} // namespace hashdetail
