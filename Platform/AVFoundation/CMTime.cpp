#include "Platform/AVFoundation/CMTime.h"

#include <cmath>

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return kCMTimeInvalid;
    return CMTimeMake(static_cast<int64_t>(std::llround(seconds * timescale)), timescale);
}

double CMTimeGetSeconds(const CMTime& time)
{
    if (!CMTIME_IS_VALID(time))
        return NAN;
    return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}

int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool aValid = CMTIME_IS_VALID(a);
    const bool bValid = CMTIME_IS_VALID(b);
    if (!aValid || !bValid)
        return aValid == bValid ? 0 : (aValid ? 1 : -1);
    // Cross-multiplied in 128 bits so large values and timescales compare exactly.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}
