// The display link: a timer tied to the screen's refresh that calls its target once per frame on
// the main run loop. The preferred rate is clamped to the screen's maximum; a paused link keeps its
// schedule but skips its calls; an invalidated link never calls again.
#pragma once

#include <cstdint>

class RunLoop;
class DisplayLink;

using DisplayLinkSelector = void (*)(void* target, DisplayLink& link);

class DisplayLink
{
public:
    static constexpr int32_t kScreenMaximumFramesPerSecond = 60;

    DisplayLink(void* target, DisplayLinkSelector selector);
    ~DisplayLink();

    // 0 means the screen's maximum.
    void SetPreferredFramesPerSecond(int32_t framesPerSecond);
    int32_t GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    // Seconds between ticks at the current rate.
    double GetDuration() const;

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    // Joins the run loop's timers; the first tick is due at once.
    void AddToRunLoop(RunLoop& runLoop);
    void Invalidate();
    bool IsValid() const { return m_Target != nullptr; }

    // Time of the last tick and of the one after it, on the run loop's clock.
    double GetTimestamp() const { return m_Timestamp; }
    double GetTargetTimestamp() const { return m_NextTick; }
    uint64_t GetFiredCount() const { return m_Fired; }

    // Run-loop side: the moment of the next tick, and the tick itself.
    double NextTickTime() const { return m_NextTick; }
    void Tick(double now);

private:
    void* m_Target;
    DisplayLinkSelector m_Selector;
    RunLoop* m_RunLoop = nullptr;
    int32_t m_PreferredFramesPerSecond = 0;
    bool m_Paused = false;
    double m_Timestamp = 0.0;
    double m_NextTick = 0.0;
    uint64_t m_Fired = 0;
};
