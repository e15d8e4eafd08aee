// Instance-ID lookup in the object registry against std::unordered_map holding the same
// (ID, object) pairs, for a small and a large population of live objects. "Engine" is the
// registry's table read by a caller that holds the object mutex; "EngineLocked" is the public
// lookup, which takes the mutex for every call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
class BenchmarkObject : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(BenchmarkObject, NamedObject)
public:
    BenchmarkObject(MemLabelId label, CreationMode mode) : NamedObject(label, mode) {}
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(BenchmarkObject, 94000, kTypeNoFlags)

namespace
{
constexpr int kLookupsPerIteration = 1024;

// Objects created once for every benchmark; the lookup order is shuffled.
struct Population
{
    std::vector<InstanceID> ids;
    std::vector<InstanceID> order;
    std::unordered_map<InstanceID, Object*> reference;
};

Population& GetPopulation(size_t count)
{
    static std::vector<std::pair<size_t, Population*>> populations;
    for (auto& entry : populations)
    {
        if (entry.first == count)
            return *entry.second;
    }
    Population* population = new Population();
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = Object::CreateByType(Object::GetTypeStatic(), BenchmarkObject::GetTypeStatic());
        population->ids.push_back(object->GetInstanceID());
        population->reference.emplace(object->GetInstanceID(), object);
    }
    std::mt19937 random(12345);
    for (int i = 0; i < kLookupsPerIteration; ++i)
        population->order.push_back(population->ids[random() % count]);
    populations.emplace_back(count, population);
    return *population;
}

void InstanceIDLookup_Engine(benchmark::State& state)
{
    Population& population = GetPopulation(static_cast<size_t>(state.range(0)));
    ObjectRegistryLock lock;
    for (auto _ : state)
    {
        for (InstanceID id : population.order)
            benchmark::DoNotOptimize(Object::FindRegisteredObjectLockHeld(id));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void InstanceIDLookup_EngineLocked(benchmark::State& state)
{
    Population& population = GetPopulation(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (InstanceID id : population.order)
            benchmark::DoNotOptimize(Object::FindRegisteredObject(id));
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void InstanceIDLookup_UnorderedMap(benchmark::State& state)
{
    Population& population = GetPopulation(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (InstanceID id : population.order)
        {
            auto found = population.reference.find(id);
            benchmark::DoNotOptimize(found != population.reference.end() ? found->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}
} // namespace

// Names "<Group>/<Impl>/<count>", so the reporter prints Engine against the reference.
BENCHMARK(InstanceIDLookup_Engine)->Name("InstanceIDLookup/Engine")->Arg(1000)->Arg(40000);
BENCHMARK(InstanceIDLookup_UnorderedMap)->Name("InstanceIDLookup/UnorderedMap")->Arg(1000)->Arg(40000);
BENCHMARK(InstanceIDLookup_EngineLocked)->Name("LockedInstanceIDLookup/Engine")->Arg(1000)->Arg(40000);
BENCHMARK(InstanceIDLookup_UnorderedMap)->Name("LockedInstanceIDLookup/UnorderedMap")->Arg(1000)->Arg(40000);

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    StaticInitRegistry::InitializeAll();
    if (!RegisterCoreModuleClasses() || !RegisterObjectClass<BenchmarkObject>("Benchmark") ||
        !TypeRegistry::InitializeAllTypes())
        return 1;
    return RunBenchmarksWithRatios(argc, argv);
}
