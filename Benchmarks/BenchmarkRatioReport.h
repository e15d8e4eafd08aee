// Shared by the benchmark programs: a console reporter that, after the runs, prints each engine
// benchmark against the outside references measured in the same run. Benchmarks are named
// "<Group>/<Impl>[/<args>]"; Impl "Engine" is compared with every other Impl of the same group.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// What the printed ratio compares: the time per iteration (engine over reference, lower is better)
// or, for benchmarks that report bytes per second, the throughput (engine over reference, higher
// is better).
enum class RatioOf
{
    kTime,
    kThroughput
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(RatioOf ratioOf = RatioOf::kTime) : m_RatioOf(ratioOf) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            Result result;
            // Seconds, so that groups whose members print in different units still compare.
            result.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                result.bytesPerSecond = rate->second.value;
            std::string name = run.benchmark_name();
            m_ByName[name] = result;
            size_t slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            size_t next = name.find('/', slash + 1);
            std::string impl = name.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
            std::string key = name.substr(0, slash) + (next == std::string::npos ? "" : name.substr(next));
            m_Groups[key][impl] = result;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const bool throughput = m_RatioOf == RatioOf::kThroughput;
        bool header = false;
        for (const auto& [key, impls] : m_Groups)
        {
            auto engine = impls.find("Engine");
            if (engine == impls.end())
                continue;
            if (!header)
            {
                printf(throughput ? "\nEngine throughput over each reference's (higher is better):\n"
                                  : "\nEngine time as a multiple of each reference (lower is better):\n");
                header = true;
            }
            printf("  %-48s", key.c_str());
            for (const auto& [impl, reference] : impls)
            {
                if (impl == "Engine")
                    continue;
                if (throughput)
                {
                    if (engine->second.bytesPerSecond > 0 && reference.bytesPerSecond > 0)
                        printf("  vs %s: %.1f / %.1f MB/s, ratio %.3f", impl.c_str(), engine->second.bytesPerSecond / 1e6,
                               reference.bytesPerSecond / 1e6, engine->second.bytesPerSecond / reference.bytesPerSecond);
                }
                else if (reference.seconds > 0)
                    printf("  vs %s: %.2fx", impl.c_str(), engine->second.seconds / reference.seconds);
            }
            printf("\n");
        }
    }

    // Real seconds per iteration of the benchmark with this full name, or 0 when it did not run.
    double SecondsPerIteration(const std::string& name) const
    {
        auto it = m_ByName.find(name);
        return it == m_ByName.end() ? 0.0 : it->second.seconds;
    }

private:
    struct Result
    {
        double seconds = 0;
        double bytesPerSecond = 0;
    };
    RatioOf m_RatioOf;
    std::map<std::string, Result> m_ByName;
    std::map<std::string, std::map<std::string, Result>> m_Groups;
};

inline int RunBenchmarksWithRatios(int argc, char** argv, RatioOf ratioOf = RatioOf::kTime)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(ratioOf);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
