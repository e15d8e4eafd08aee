// The engine's string and array against the standard library's in the same run: short-text
// building (inline storage), appending, array growth, and common-name lookups.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/Containers/ConstantString.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char* const kNames[] = {"m_Name", "Transform", "m_GameObject", "not a common name", "PPtr<Texture2D>", "vector"};

template <typename String>
void ShortStrings(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const char* name : kNames)
        {
            String s(name);
            benchmark::DoNotOptimize(s.data());
        }
    }
}
BENCHMARK(ShortStrings<core::string>);
BENCHMARK(ShortStrings<std::string>);

template <typename String>
void AppendBytes(benchmark::State& state)
{
    for (auto _ : state)
    {
        String s;
        for (int i = 0; i < 4096; ++i)
            s.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(AppendBytes<core::string>);
BENCHMARK(AppendBytes<std::string>);

template <typename Array>
void PushBackInts(benchmark::State& state)
{
    for (auto _ : state)
    {
        Array a;
        for (int i = 0; i < 10000; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(PushBackInts<dynamic_array<int>>);
BENCHMARK(PushBackInts<std::vector<int>>);

template <typename Array, typename String>
void PushBackStrings(benchmark::State& state)
{
    for (auto _ : state)
    {
        Array a;
        for (int i = 0; i < 1000; ++i)
            a.push_back(String(kNames[i % 6]));
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(PushBackStrings<dynamic_array<core::string>, core::string>);
BENCHMARK(PushBackStrings<std::vector<std::string>, std::string>);

void ConstantStringAssign(benchmark::State& state)
{
    StaticInitRegistry::InitializeAll();
    for (auto _ : state)
    {
        for (const char* name : kNames)
        {
            ConstantString s(name);
            benchmark::DoNotOptimize(s.c_str());
        }
    }
    StaticInitRegistry::CleanupAll();
}
BENCHMARK(ConstantStringAssign);

void FormatIntoString(benchmark::State& state)
{
    for (auto _ : state)
    {
        core::string s = FormatString("%s/%d/%s", "Assets", 42, "file.txt");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(FormatIntoString);

void FormatIntoStdString(benchmark::State& state)
{
    for (auto _ : state)
    {
        char buffer[256];
        int n = snprintf(buffer, sizeof(buffer), "%s/%d/%s", "Assets", 42, "file.txt");
        std::string s(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(FormatIntoStdString);
} // namespace

BENCHMARK_MAIN();
