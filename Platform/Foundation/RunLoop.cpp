#include "Platform/Foundation/RunLoop.h"

#include <algorithm>

#include "Platform/QuartzCore/DisplayLink.h"

namespace
{
RunLoop* s_MainRunLoop = nullptr;
}

RunLoop& RunLoop::Main()
{
    if (s_MainRunLoop == nullptr)
        s_MainRunLoop = new RunLoop(FrameClockMode::kReal);
    return *s_MainRunLoop;
}

void RunLoop::ResetMain(FrameClockMode mode)
{
    delete s_MainRunLoop;
    s_MainRunLoop = new RunLoop(mode);
}

void RunLoop::PerformOnNextTurn(Block block)
{
    if (block)
        m_Blocks.push_back(std::move(block));
}

void RunLoop::AddDisplayLink(DisplayLink* link)
{
    if (link != nullptr && std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveDisplayLink(DisplayLink* link)
{
    auto found = std::find(m_Links.begin(), m_Links.end(), link);
    if (found != m_Links.end())
        m_Links.erase(found);
}

void RunLoop::RunBlocks()
{
    // Blocks posted while these run wait for the next turn.
    dynamic_array<Block> blocks(kMemTempAlloc);
    blocks.swap(m_Blocks);
    for (Block& block : blocks)
        block();
}

void RunLoop::AcceptInput()
{
    if (m_EventSource)
        m_EventSource();
}

void RunLoop::RunOnce(bool waitForTick)
{
    RunBlocks();
    AcceptInput();
    if (m_Stopped || m_Links.empty())
        return;

    double earliest = m_Links[0]->NextTickTime();
    for (DisplayLink* link : m_Links)
        earliest = std::min(earliest, link->NextTickTime());
    if (waitForTick && m_Blocks.empty())
        m_Clock.WaitUntil(earliest);

    double now = m_Clock.Now();
    // A tick may add or remove links: fire from a copy, skipping links gone meanwhile.
    dynamic_array<DisplayLink*> due(kMemTempAlloc);
    for (DisplayLink* link : m_Links)
    {
        if (link->NextTickTime() <= now)
            due.push_back(link);
    }
    for (DisplayLink* link : due)
    {
        if (m_Stopped || std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
            continue;
        uint64_t firedBefore = link->GetFiredCount();
        link->Tick(now);
        // The link may be gone after its own tick: only the clock is touched from here on.
        if (std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end() && link->GetFiredCount() == firedBefore)
            continue;
        m_Clock.CountTick();
        if (m_Clock.LimitReached())
            m_Stopped = true;
    }
}

void RunLoop::Run()
{
    m_Stopped = false;
    while (!m_Stopped)
    {
        if (m_Links.empty() && m_Blocks.empty())
        {
            // Nothing scheduled: a virtual clock has nothing to wait for; real time waits a little
            // for events.
            if (m_Clock.GetMode() == FrameClockMode::kVirtual || !m_EventSource)
                break;
            m_Clock.WaitUntil(m_Clock.Now() + 0.01);
        }
        RunOnce(true);
    }
}
