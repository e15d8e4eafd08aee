// World-position queries and local-position writes on transform hierarchies of 1k and 10k
// nodes, against the same composition and the same stores on a flat array of nodes with
// parent indices: the cost of the hierarchy's storage and its change marking.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformChangeMarking.h"
#include "Runtime/Transform/TransformWorldQueries.h"

namespace
{
struct FlatNode
{
    Vector3f t;
    Quaternionf q;
    Vector3f s;
    uint32_t parent;
};

// A four-way tree numbered in pre-order, with random local values.
struct Scene
{
    std::vector<uint32_t> parents;
    std::vector<FlatNode> flat;
    TransformHierarchy* hierarchy = nullptr;

    explicit Scene(uint32_t count)
    {
        std::vector<uint32_t> bfsParent(count);
        std::vector<std::vector<uint32_t>> children(count);
        for (uint32_t i = 1; i < count; ++i)
            children[(i - 1) / 4].push_back(i);
        std::vector<uint32_t> preOrder(count);
        std::vector<uint32_t> stack{0};
        uint32_t next = 0;
        parents.resize(count);
        std::vector<uint32_t> parentBfs(count, kInvalidNodeIndex);
        while (!stack.empty())
        {
            uint32_t node = stack.back();
            stack.pop_back();
            preOrder[node] = next++;
            for (auto it = children[node].rbegin(); it != children[node].rend(); ++it)
            {
                parentBfs[*it] = node;
                stack.push_back(*it);
            }
        }
        for (uint32_t i = 0; i < count; ++i)
            parents[preOrder[i]] = i == 0 ? kInvalidNodeIndex : preOrder[parentBfs[i]];

        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        hierarchy = CreateHierarchy(count, kMemTransform);
        FillHierarchyFromPreOrder(*hierarchy, parents.data(), count);
        flat.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            FlatNode& n = flat[i];
            n.t = Vector3f(value(random), value(random), value(random));
            n.q = Normalize(Quaternionf(value(random), value(random), value(random), 1.0f));
            n.s = Vector3f(1.0f + 0.1f * value(random), 1.0f, 1.0f);
            n.parent = parents[i];
            SetLocalTRS(*hierarchy, i, n.t, n.q, n.s);
            hierarchy->systemInterested[i] = ~uint64_t(0);
        }
    }
    ~Scene() { DestroyHierarchy(hierarchy); }
};

Vector3f FlatWorldPosition(const std::vector<FlatNode>& nodes, uint32_t index)
{
    Vector3f p = nodes[index].t;
    for (uint32_t i = nodes[index].parent; i != kInvalidNodeIndex; i = nodes[i].parent)
        p = nodes[i].t + RotateVectorByQuat(nodes[i].q, Scale(nodes[i].s, p));
    return p;
}

void WorldPositionEngine(benchmark::State& state)
{
    Scene scene(uint32_t(state.range(0)));
    for (auto _ : state)
    {
        Vector3f sum = Vector3f::zero;
        for (uint32_t i = 0; i < scene.flat.size(); ++i)
            sum = sum + CalculateGlobalPosition(TransformAccess{scene.hierarchy, i});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void WorldPositionFlat(benchmark::State& state)
{
    Scene scene(uint32_t(state.range(0)));
    for (auto _ : state)
    {
        Vector3f sum = Vector3f::zero;
        for (uint32_t i = 0; i < scene.flat.size(); ++i)
            sum = sum + FlatWorldPosition(scene.flat, i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Every node's local position changes each pass, so every store also marks its subtree.
void SetLocalPositionEngine(benchmark::State& state)
{
    InitializeTransformChangeDispatch();
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    TransformChangeSystemHandle system = dispatch.RegisterSystem("benchmark", KindBit(ChangePosition) | KindBit(ChangeOwnValue));
    {
        Scene scene(uint32_t(state.range(0)));
        dispatch.CopyCachedKindMasks(*scene.hierarchy);
        float offset = 0.0f;
        for (auto _ : state)
        {
            offset += 1.0f;
            for (uint32_t i = 0; i < scene.flat.size(); ++i)
            {
                SetLocalPositionMarked(*scene.hierarchy, i, Vector3f(offset, 0.0f, float(i)));
                dispatch.QueueChangedHierarchy(*scene.hierarchy);
            }
            benchmark::ClobberMemory();
        }
    }
    dispatch.UnregisterSystem(system);
    CleanupTransformChangeDispatch();
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void SetLocalPositionFlat(benchmark::State& state)
{
    Scene scene(uint32_t(state.range(0)));
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset += 1.0f;
        for (uint32_t i = 0; i < scene.flat.size(); ++i)
            scene.flat[i].t = Vector3f(offset, 0.0f, float(i));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
} // namespace

BENCHMARK(WorldPositionEngine)->Name("WorldPosition/Engine")->Arg(1000)->Arg(10000);
BENCHMARK(WorldPositionFlat)->Name("WorldPosition/FlatArray")->Arg(1000)->Arg(10000);
BENCHMARK(SetLocalPositionEngine)->Name("SetLocalPosition/Engine")->Arg(1000)->Arg(10000);
BENCHMARK(SetLocalPositionFlat)->Name("SetLocalPosition/FlatArray")->Arg(1000)->Arg(10000);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
