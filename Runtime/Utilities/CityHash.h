// 64-bit non-cryptographic hash of a byte range (CityHash64, version 1.1), no seed. Used for
// the analytics session identifier and the keys of the particle collision cache.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
