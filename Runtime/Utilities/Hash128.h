// Hash128: a 16-byte hash value (all zero means "not set") with its text form of 32
// lower-case hexadecimal digits, two per byte in memory order, and its 32/64-bit folds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/String.h"

struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint64_t u64[2];
        uint32_t u32[4];
    } hashData;

    Hash128() { hashData.u64[0] = hashData.u64[1] = 0; }
    Hash128(uint64_t a, uint64_t b)
    {
        hashData.u64[0] = a;
        hashData.u64[1] = b;
    }

    bool IsValid() const { return (hashData.u64[0] | hashData.u64[1]) != 0; }

    uint32_t PackToUInt32() const { return hashData.u32[0] ^ hashData.u32[1] ^ hashData.u32[2] ^ hashData.u32[3]; }
    uint64_t PackToUInt64() const { return hashData.u64[0] ^ hashData.u64[1]; }

    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
    }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        return a.hashData.u64[0] != b.hashData.u64[0] ? a.hashData.u64[0] < b.hashData.u64[0] : a.hashData.u64[1] < b.hashData.u64[1];
    }
};

static_assert(sizeof(Hash128) == 16, "Hash128 is stored as 16 bytes");

// 32 digits, "%02hhx" per byte in memory order. out must hold 33 characters (terminated).
void Hash128ToChars(const Hash128& hash, char out[33]);
core::string Hash128ToString(const Hash128& hash);

// Reads min(length / 2, 16) digit pairs into the bytes in order; a non-digit counts as 0;
// missing bytes stay 0; a text shorter than 2 characters gives the zero hash.
Hash128 StringToHash128(const char* text, size_t length);
inline Hash128 StringToHash128(core::string_ref text)
{
    return StringToHash128(text.data(), text.size());
}

// The 128-bit content hash of a byte range (both seeds 0).
Hash128 ComputeHash128(const void* data, size_t length);
