// A point in time as the file layer reports it: 100-nanosecond ticks since 0001-01-01; zero
// means no time is known.
#pragma once

#include <cstdint>

struct DateTime
{
    int64_t ticks = 0;

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    static DateTime FromUnixSeconds(int64_t seconds) { return DateTime{seconds * kTicksPerSecond + kUnixEpochTicks}; }
    friend bool operator==(DateTime a, DateTime b) { return a.ticks == b.ticks; }
};
