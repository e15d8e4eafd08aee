#include "Platform/QuartzCore/DisplayLink.h"

#include <cmath>

#include "Platform/Foundation/RunLoop.h"

DisplayLink::DisplayLink(void* target, DisplayLinkSelector selector) : m_Target(target), m_Selector(selector)
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetPreferredFramesPerSecond(int32_t framesPerSecond)
{
    m_PreferredFramesPerSecond = framesPerSecond < 0 ? 0 : framesPerSecond;
}

double DisplayLink::GetDuration() const
{
    int32_t rate = m_PreferredFramesPerSecond;
    if (rate <= 0 || rate > kScreenMaximumFramesPerSecond)
        rate = kScreenMaximumFramesPerSecond;
    return 1.0 / static_cast<double>(rate);
}

void DisplayLink::AddToRunLoop(RunLoop& runLoop)
{
    if (m_RunLoop != nullptr || !IsValid())
        return;
    m_RunLoop = &runLoop;
    m_NextTick = runLoop.GetClock().Now();
    runLoop.AddDisplayLink(this);
}

void DisplayLink::Invalidate()
{
    if (m_RunLoop != nullptr)
        m_RunLoop->RemoveDisplayLink(this);
    m_RunLoop = nullptr;
    m_Target = nullptr;
}

void DisplayLink::Tick(double now)
{
    if (!IsValid())
        return;
    // Ticks keep to the refresh grid: a late tick does not shift the ones after it, and missed
    // ones are dropped rather than delivered in a burst.
    double duration = GetDuration();
    double next = m_NextTick + duration;
    if (next <= now)
        next = m_NextTick + duration * (std::floor((now - m_NextTick) / duration) + 1.0);
    m_Timestamp = now;
    m_NextTick = next;
    if (m_Paused)
        return;
    ++m_Fired;
    m_Selector(m_Target, *this);
}
