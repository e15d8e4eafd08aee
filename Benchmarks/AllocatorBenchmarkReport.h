// Shared by the allocator benchmarks: a console reporter that, after the runs, prints each
// engine benchmark's time as a ratio of the outside references measured in the same run.
// Benchmarks are named "<Group>/<Impl>"; Impl "Engine" is compared with every other Impl.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.benchmark_name();
            size_t slash = name.find('/');
            size_t next = name.find('/', slash + 1);
            if (slash == std::string::npos)
                continue;
            std::string impl = name.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
            std::string key = name.substr(0, slash) + (next == std::string::npos ? "" : name.substr(next));
            m_Times[key][impl] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printf("\nEngine time as a multiple of each reference (lower is better):\n");
        for (const auto& [key, impls] : m_Times)
        {
            auto engine = impls.find("Engine");
            if (engine == impls.end())
                continue;
            printf("  %-48s", key.c_str());
            for (const auto& [impl, time] : impls)
                if (impl != "Engine" && time > 0)
                    printf("  vs %s: %.2fx", impl.c_str(), engine->second / time);
            printf("\n");
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_Times;
};

inline int RunBenchmarksWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
