// Bit arrays as plain runs of 32-bit words (n bits in (n + 31) / 32 words): the word-level
// operations that index allocators and their owners run over per-index flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline size_t GetBitArrayWordCount(size_t bitCount)
{
    return (bitCount + 31) / 32;
}

inline void ClearBitArray(uint32_t* words, size_t bitCount)
{
    if (bitCount > 0)
        memset(words, 0, GetBitArrayWordCount(bitCount) * sizeof(uint32_t));
}

inline void CopyBitArray(uint32_t* destination, const uint32_t* source, size_t bitCount)
{
    if (bitCount > 0)
        memcpy(destination, source, GetBitArrayWordCount(bitCount) * sizeof(uint32_t));
}

// destination &= ~other, word by word.
inline void AndNotBitArray(uint32_t* destination, const uint32_t* other, size_t bitCount)
{
    const size_t words = GetBitArrayWordCount(bitCount);
    for (size_t i = 0; i < words; ++i)
        destination[i] &= ~other[i];
}

inline bool IsBitSet(const uint32_t* words, uint32_t index)
{
    return (words[index >> 5] >> (index & 31)) & 1u;
}

inline void SetBit(uint32_t* words, uint32_t index)
{
    words[index >> 5] |= 1u << (index & 31);
}

inline void ClearBit(uint32_t* words, uint32_t index)
{
    words[index >> 5] &= ~(1u << (index & 31));
}
