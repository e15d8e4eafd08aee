#include "Platform/QuartzCore/DisplayLink.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Foundation/RunLoop.h"

namespace
{
struct Recorder
{
    std::vector<double> stamps;
    std::function<void(DisplayLink&)> onTick;
    static void Tick(void* target, DisplayLink& link)
    {
        Recorder& r = *static_cast<Recorder*>(target);
        r.stamps.push_back(link.GetTimestamp());
        if (r.onTick)
            r.onTick(link);
    }
};

TEST(FrameClock, VirtualClockTicksAtFixedFrameTimeAndStopsAtTheLimit)
{
    RunLoop loop(FrameClockMode::kVirtual);
    loop.GetClock().SetTickLimit(5);
    Recorder recorder;
    DisplayLink link(&recorder, &Recorder::Tick);
    link.SetPreferredFramesPerSecond(30);
    link.AddToRunLoop(loop);
    loop.Run();

    ASSERT_EQ(5u, recorder.stamps.size());
    for (size_t i = 0; i < recorder.stamps.size(); ++i)
        EXPECT_NEAR(static_cast<double>(i) / 30.0, recorder.stamps[i], 1e-9) << i;
    EXPECT_TRUE(loop.IsStopped());
    EXPECT_EQ(5u, loop.GetClock().GetTickCount());
}

TEST(FrameClock, RealClockWaitsForEachTick)
{
    RunLoop loop(FrameClockMode::kReal);
    loop.GetClock().SetTickLimit(4);
    Recorder recorder;
    DisplayLink link(&recorder, &Recorder::Tick);
    link.SetPreferredFramesPerSecond(60);
    // Taken before the link joins the loop: the grid starts at the join, never before this.
    double start = MonotonicSeconds();
    double origin = loop.GetClock().Now();
    link.AddToRunLoop(loop);
    loop.Run();
    // Four ticks on a 60 Hz grid starting at once span at least three frame times.
    EXPECT_GE(MonotonicSeconds() - start, 3.0 / 60.0 - 1e-3);
    ASSERT_EQ(4u, recorder.stamps.size());
    // Tick i never comes before its place on the refresh grid.
    for (size_t i = 1; i < recorder.stamps.size(); ++i)
        EXPECT_GE(recorder.stamps[i] - origin, static_cast<double>(i) / 60.0 - 1e-3) << i;
}

TEST(FrameClock, PreferredRateIsClampedToTheScreenMaximum)
{
    DisplayLink link(nullptr, &Recorder::Tick);
    const struct
    {
        int32_t preferred;
        double duration;
    } cases[] = {{0, 1.0 / 60.0}, {30, 1.0 / 30.0}, {60, 1.0 / 60.0}, {120, 1.0 / 60.0}, {-5, 1.0 / 60.0}};
    for (const auto& c : cases)
    {
        link.SetPreferredFramesPerSecond(c.preferred);
        EXPECT_DOUBLE_EQ(c.duration, link.GetDuration()) << c.preferred;
    }
}

TEST(FrameClock, PausedLinkSkipsTicksAndLateTicksKeepTheGrid)
{
    RunLoop loop(FrameClockMode::kVirtual);
    Recorder recorder;
    DisplayLink link(&recorder, &Recorder::Tick);
    link.SetPreferredFramesPerSecond(10);
    link.AddToRunLoop(loop);
    link.SetPaused(true);
    loop.RunOnce(true);
    EXPECT_TRUE(recorder.stamps.empty());
    EXPECT_NEAR(0.1, link.NextTickTime(), 1e-9);

    // A tick delivered 0.35 s late skips the missed ones and stays on the 0.1 s grid.
    link.SetPaused(false);
    loop.GetClock().WaitUntil(0.45);
    loop.RunOnce(false);
    ASSERT_EQ(1u, recorder.stamps.size());
    EXPECT_NEAR(0.5, link.NextTickTime(), 1e-9);
}

TEST(FrameClock, LinkInvalidatedInsideItsTickNeverFiresAgain)
{
    RunLoop loop(FrameClockMode::kVirtual);
    loop.GetClock().SetTickLimit(10);
    Recorder recorder;
    DisplayLink link(&recorder, &Recorder::Tick);
    recorder.onTick = [](DisplayLink& l) { l.Invalidate(); };
    link.AddToRunLoop(loop);
    loop.Run();
    EXPECT_EQ(1u, recorder.stamps.size());
    EXPECT_EQ(0u, loop.GetDisplayLinkCount());
    EXPECT_FALSE(link.IsValid());
}

TEST(RunLoop, BlocksPostedDuringATurnRunOnTheNextTurn)
{
    RunLoop loop(FrameClockMode::kVirtual);
    std::vector<int> order;
    loop.PerformOnNextTurn([&] {
        order.push_back(1);
        loop.PerformOnNextTurn([&] { order.push_back(3); });
    });
    loop.PerformOnNextTurn([&] { order.push_back(2); });
    loop.RunOnce(false);
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    loop.RunOnce(false);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}
} // namespace
