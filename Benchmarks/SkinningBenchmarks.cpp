// Skinning throughput in vertices per second for 1, 2 and 4 bones and the three vertex
// layouts, measured against memcpy of the same vertex bytes: the memory-bandwidth roof that
// a streaming kernel can at best reach.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Filters/Mesh/SkinningSimd.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr int kBoneCount = 64;

struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<float> input;
    std::vector<float> output;
    std::vector<uint8_t> influences;
};

SkinData MakeData(int bonesPerVertex, size_t stride, size_t vertexCount)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> bone(0, kBoneCount - 1);
    SkinData d;
    d.bones.resize(kBoneCount);
    for (Matrix4x4f& m : d.bones)
        for (int i = 0; i < 12; ++i)
            m.m_Data[i] = value(random);
    d.input.resize(vertexCount * stride / 4);
    for (float& f : d.input)
        f = value(random);
    d.output.resize(d.input.size());
    const size_t influenceSize = bonesPerVertex == 1 ? 4 : size_t(bonesPerVertex) * 8;
    d.influences.resize(vertexCount * influenceSize);
    for (size_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* record = d.influences.data() + v * influenceSize;
        for (int b = 0; b < bonesPerVertex; ++b)
        {
            const int32_t index = bone(random);
            if (bonesPerVertex == 1)
            {
                std::memcpy(record, &index, 4);
                break;
            }
            const float weight = 1.0f / float(bonesPerVertex);
            std::memcpy(record + 4 * b, &weight, 4);
            std::memcpy(record + 4 * bonesPerVertex + 4 * b, &index, 4);
        }
    }
    return d;
}

void Skin(benchmark::State& state, int bonesPerVertex, int channels)
{
    const size_t stride = channels == 1 ? 12 : channels == 2 ? 24 : 40;
    const size_t count = size_t(state.range(0));
    SkinData d = MakeData(bonesPerVertex, stride, count);
    const SkinVerticesFunction skin = SelectSkinVerticesFunction(bonesPerVertex, channels >= 2, channels == 3);
    for (auto _ : state)
    {
        skin(d.bones.data(), d.input.data(), d.input.data() + d.input.size(), d.influences.data(), d.output.data());
        benchmark::DoNotOptimize(d.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * stride));
}

void Copy(benchmark::State& state, int channels)
{
    const size_t stride = channels == 1 ? 12 : channels == 2 ? 24 : 40;
    const size_t count = size_t(state.range(0));
    std::vector<uint8_t> input(count * stride, 1), output(count * stride);
    for (auto _ : state)
    {
        std::memcpy(output.data(), input.data(), input.size());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * stride));
}
} // namespace

int main(int argc, char** argv)
{
    const char* layouts[4] = {"", "", "Normals", "NormalsTangents"};
    for (int channels = 1; channels <= 3; ++channels)
    {
        for (int bones : {1, 2, 4})
        {
            const std::string group = "Skin" + std::to_string(bones) + (bones == 1 ? "Bone" : "Bones") + layouts[channels];
            // 4K vertices stay in cache; 1M vertices stream from memory.
            benchmark::RegisterBenchmark((group + "/Engine").c_str(), [bones, channels](benchmark::State& s) { Skin(s, bones, channels); })
                ->Arg(4096)
                ->Arg(1 << 20);
            benchmark::RegisterBenchmark((group + "/memcpy").c_str(), [channels](benchmark::State& s) { Copy(s, channels); })
                ->Arg(4096)
                ->Arg(1 << 20);
        }
    }
    return RunBenchmarksWithRatios(argc, argv);
}
