// SHA-1 digests of byte buffers and their 40-digit lower-case hexadecimal text, used to
// name cache folders. Not for security: only as a stable content name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

inline constexpr size_t kSHA1DigestSize = 20;

void ComputeSHA1(const void* bytes, size_t length, uint8_t digest[kSHA1DigestSize]);

// The digest as 40 lower-case hexadecimal digits.
core::string ComputeSHA1HexString(const void* bytes, size_t length);
