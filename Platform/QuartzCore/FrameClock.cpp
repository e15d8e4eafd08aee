#include "Platform/QuartzCore/FrameClock.h"

#include <cerrno>
#include <ctime>

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

FrameClock::FrameClock(FrameClockMode mode) : m_Mode(mode), m_Origin(MonotonicSeconds())
{
}

double FrameClock::Now() const
{
    return m_Mode == FrameClockMode::kVirtual ? m_VirtualNow : MonotonicSeconds() - m_Origin;
}

void FrameClock::WaitUntil(double moment)
{
    if (m_Mode == FrameClockMode::kVirtual)
    {
        if (moment > m_VirtualNow)
            m_VirtualNow = moment;
        return;
    }
    double remaining = moment - Now();
    if (remaining <= 0.0)
        return;
    timespec pause;
    pause.tv_sec = static_cast<time_t>(remaining);
    pause.tv_nsec = static_cast<long>((remaining - static_cast<double>(pause.tv_sec)) * 1e9);
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}
