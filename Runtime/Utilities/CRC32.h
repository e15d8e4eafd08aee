// The standard reflected CRC-32 (polynomial 0x04C11DB7, as in zlib and Ethernet) used for
// checksums of data blocks, property paths and property names.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kCRC32Start = 0xFFFFFFFFu;

// Running-state form: start with kCRC32Start, update over the bytes, finish by complementing.
uint32_t CRC32Update(uint32_t state, const void* bytes, size_t count);
inline uint32_t CRC32Finish(uint32_t state) { return ~state; }

// Convenience: the finished CRC-32 of one byte range.
inline uint32_t ComputeCRC32(const void* bytes, size_t count)
{
    return CRC32Finish(CRC32Update(kCRC32Start, bytes, count));
}

class CRC32
{
public:
    // Update a caller-owned state in place over a byte range.
    static void Update(uint32_t& state, const void* bytes, size_t count) { state = CRC32Update(state, bytes, count); }
    // The same over the low byte of each 16-bit unit.
    static void UpdateUTF16(uint32_t& state, const uint16_t* units, size_t count);
};

// The hash behind script property names: CRC-32 over the low bytes of the 16-bit units when
// every unit is below 128, else over the text's UTF-8 form; returns the complemented state.
uint32_t ComputePropertyNameHash(const uint16_t* units, size_t count);
