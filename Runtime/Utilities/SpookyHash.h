// 128-bit non-cryptographic hash (SpookyHash version 2) used for content hashes of assets
// and shaders, resource identifiers and entropy seeding. Short inputs take the short form.
#pragma once

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // Hashes length bytes. seed1 and seed2 are the seeds on entry and hold the two
    // 64-bit halves of the result on return.
    static void Hash128(const void* message, size_t length, uint64_t& seed1, uint64_t& seed2);

    static constexpr size_t kNumVars = 12;
    static constexpr size_t kBlockSize = kNumVars * 8; // 96 bytes per block
    static constexpr size_t kBufSize = 2 * kBlockSize; // inputs below this take the short form
    static constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;

private:
    static void Short(const void* message, size_t length, uint64_t& hash1, uint64_t& hash2);
};
