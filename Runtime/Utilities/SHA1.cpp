#include "Runtime/Utilities/SHA1.h"

#include <cstring>

#include "Runtime/Utilities/HexConversion.h"

namespace
{
inline uint32_t Rol(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline uint32_t LoadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void ProcessBlock(uint32_t h[5], const uint8_t* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBE32(block + i * 4);
    for (int i = 16; i < 80; ++i)
        w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = Rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}
} // namespace

void ComputeSHA1(const void* bytes, size_t length, uint8_t digest[kSHA1DigestSize])
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    size_t remaining = length;
    while (remaining >= 64)
    {
        ProcessBlock(h, p);
        p += 64;
        remaining -= 64;
    }

    // Padding: 0x80, zeros, then the bit length big-endian in the last 8 bytes (one or two blocks).
    uint8_t tail[128] = {};
    if (remaining > 0)
        memcpy(tail, p, remaining);
    tail[remaining] = 0x80;
    const size_t tailSize = remaining + 1 + 8 <= 64 ? 64 : 128;
    const uint64_t bitLength = static_cast<uint64_t>(length) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<uint8_t>(bitLength >> (i * 8));
    ProcessBlock(h, tail);
    if (tailSize == 128)
        ProcessBlock(h, tail + 64);

    for (int i = 0; i < 5; ++i)
    {
        digest[i * 4 + 0] = static_cast<uint8_t>(h[i] >> 24);
        digest[i * 4 + 1] = static_cast<uint8_t>(h[i] >> 16);
        digest[i * 4 + 2] = static_cast<uint8_t>(h[i] >> 8);
        digest[i * 4 + 3] = static_cast<uint8_t>(h[i]);
    }
}

core::string ComputeSHA1HexString(const void* bytes, size_t length)
{
    uint8_t digest[kSHA1DigestSize];
    ComputeSHA1(bytes, length, digest);
    char text[kSHA1DigestSize * 2];
    BytesToHexString(digest, kSHA1DigestSize, text);
    return core::string(text, sizeof(text));
}
