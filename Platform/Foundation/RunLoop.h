// The main thread's run loop: blocks posted for the next turn (the main queue), display links,
// and an event source polled each turn. A turn runs the posted blocks, polls events, and fires
// every display link that is due, waiting for the earliest one on the frame clock.
#pragma once

#include <cstdint>
#include <functional>

#include "Platform/QuartzCore/FrameClock.h"
#include "Runtime/Utilities/dynamic_array.h"

class DisplayLink;

class RunLoop
{
public:
    using Block = std::function<void()>;
    using EventSource = std::function<void()>;

    explicit RunLoop(FrameClockMode mode = FrameClockMode::kReal) : m_Clock(mode) {}
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop; ResetMain replaces it (a new clock in the given mode).
    static RunLoop& Main();
    static void ResetMain(FrameClockMode mode);

    FrameClock& GetClock() { return m_Clock; }

    // Runs the block at the start of the next turn, after the blocks posted before it.
    void PerformOnNextTurn(Block block);
    size_t GetPendingBlockCount() const { return m_Blocks.size(); }
    void SetEventSource(EventSource source) { m_EventSource = std::move(source); }

    void AddDisplayLink(DisplayLink* link);
    void RemoveDisplayLink(DisplayLink* link);
    size_t GetDisplayLinkCount() const { return m_Links.size(); }

    // One turn: posted blocks, events, then the due display links. With waitForTick it first
    // waits (on the clock) for the earliest display link when none is due and no block is posted.
    void RunOnce(bool waitForTick);
    // Only the posted blocks and the event source, without waiting: delivers pending input.
    void AcceptInput();
    // Turns until Stop, or until the clock's tick limit is reached, or nothing is left to run.
    void Run();
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }

private:
    void RunBlocks();

    FrameClock m_Clock;
    dynamic_array<Block> m_Blocks;
    dynamic_array<DisplayLink*> m_Links;
    EventSource m_EventSource;
    bool m_Stopped = false;
};
