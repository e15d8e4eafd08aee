// The clock that paces display-link ticks. With a window it is real time and ticks wait for their
// moment; in headless runs it is virtual: every tick comes at once, time advances by the link's
// fixed frame time, and the clock can end the run after a given number of ticks.
#pragma once

#include <cstdint>

enum class FrameClockMode : int32_t
{
    kReal,
    kVirtual,
};

class FrameClock
{
public:
    explicit FrameClock(FrameClockMode mode = FrameClockMode::kReal);

    FrameClockMode GetMode() const { return m_Mode; }
    // Seconds since the clock was made (real), or the virtual time.
    double Now() const;
    // Real: sleeps until the moment (no sleep when it has passed). Virtual: time jumps to it.
    void WaitUntil(double moment);

    // 0 (the default) sets no limit.
    void SetTickLimit(uint64_t ticks) { m_TickLimit = ticks; }
    uint64_t GetTickLimit() const { return m_TickLimit; }
    void CountTick() { ++m_Ticks; }
    uint64_t GetTickCount() const { return m_Ticks; }
    bool LimitReached() const { return m_TickLimit != 0 && m_Ticks >= m_TickLimit; }

private:
    FrameClockMode m_Mode;
    double m_Origin;
    double m_VirtualNow = 0.0;
    uint64_t m_TickLimit = 0;
    uint64_t m_Ticks = 0;
};

// Monotonic seconds from an arbitrary origin.
double MonotonicSeconds();
