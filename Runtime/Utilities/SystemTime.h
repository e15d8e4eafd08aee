// Wall-clock time as 100-nanosecond ticks since 1 January of year 1 (the form file times and
// time stamps use), and system random bytes for seeding.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kTicksAtUnixEpoch = 621355968000000000;

int64_t GetCurrentTimeInTicks();
inline constexpr int64_t SecondsSince1970ToTicks(int64_t seconds, int64_t microseconds = 0)
{
    return microseconds * 10 + seconds * kTicksPerSecond + kTicksAtUnixEpoch;
}

// Reads count bytes from "/dev/urandom" (or, when it cannot be opened, "/dev/random" without
// blocking); true only when all bytes were read.
bool ReadSystemRandomBytes(void* buffer, size_t count);
