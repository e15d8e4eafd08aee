// Rational media times and the error records of the media layer: a time is value / timescale
// seconds, valid only with the valid flag; errors carry a code, a description and an optional reason.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

inline constexpr uint32_t kCMTimeFlags_Valid = 1;

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

// The valid zero time (timescale 1), and the invalid time (all fields zero).
inline constexpr CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeInvalid = {};

inline bool CMTIME_IS_VALID(const CMTime& time)
{
    return (time.flags & kCMTimeFlags_Valid) != 0 && time.timescale > 0;
}

CMTime CMTimeMake(int64_t value, int32_t timescale);
// The seconds rounded to the nearest multiple of 1 / timescale.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
// NaN for an invalid time.
double CMTimeGetSeconds(const CMTime& time);
// -1, 0 or 1 by value / timescale; invalid times come before every valid one and equal each other.
int32_t CMTimeCompare(const CMTime& a, const CMTime& b);

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

struct AVError
{
    int32_t code = 0;
    core::string localizedDescription;
    // Empty when there is none.
    core::string localizedFailureReason;
};
