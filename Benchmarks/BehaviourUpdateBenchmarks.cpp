// One update phase over 10k enabled behaviours, run by the behaviour manager (pending merge,
// per-order lists, each member put back before its call), against the floor a frame loop can
// reach: a plain loop of virtual calls over the same number of heap objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"

namespace
{
constexpr int kBehaviourCount = 10000;
constexpr int kPerGameObject = 100;

class CountingBehaviour : public Behaviour
{
    DAVOR_DECLARE_OBJECT_CLASS(CountingBehaviour, Behaviour)
public:
    CountingBehaviour(MemLabelId label, CreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    void Update() override { ++m_Count; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, m_Order); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_Node); }

    int32_t m_Order = 0;
    uint64_t m_Count = 0;

private:
    BehaviourListNode m_Node;
};

struct Plain
{
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
// As large as a behaviour, so both loops walk the same amount of memory.
struct PlainCounting : Plain
{
    void Update() override { ++m_Count; }
    uint64_t m_Count = 0;
    char m_Padding[sizeof(CountingBehaviour) - sizeof(void*) - sizeof(uint64_t)] = {};
};

void StartObjectModel()
{
    StaticInitRegistry::InitializeAll();
    RegisterCoreModuleClasses();
    RegisterGameObjectClasses();
    RegisterObjectClass<CountingBehaviour>("Benchmark");
    TypeRegistry::InitializeAllTypes();
    GetMessageHandler().Initialize(Object::GetTypeStatic());
    GetMessageHandler().ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();
}

void Engine(benchmark::State& state, int orderCount)
{
    std::vector<GameObject*> objects;
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        if (i % kPerGameObject == 0)
        {
            objects.push_back(static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic())));
            objects.back()->Activate();
        }
        auto* b = static_cast<CountingBehaviour*>(
            Object::CreateByType(CountingBehaviour::GetTypeStatic(), CountingBehaviour::GetTypeStatic()));
        b->m_Order = i % orderCount;
        objects.back()->AddComponentToList(*b);
        b->SetEnabled(true);
    }
    for (auto _ : state)
    {
        GetBehaviourManager().Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBehaviourCount);
    for (GameObject* go : objects)
    {
        while (go->GetComponentCount() > 0)
        {
            Davor::Component* c = go->GetComponentAtIndex(0);
            c->Deactivate(0);
            go->RemoveComponentAtIndex(0);
            DeleteObjectImmediately(c);
        }
        DeleteObjectImmediately(go);
    }
}

void VirtualLoop(benchmark::State& state)
{
    std::vector<std::unique_ptr<Plain>> objects;
    for (int i = 0; i < kBehaviourCount; ++i)
        objects.push_back(std::make_unique<PlainCounting>());
    for (auto _ : state)
    {
        for (auto& o : objects)
        {
            Plain* p = o.get();
            benchmark::DoNotOptimize(p); // keeps the call virtual and in the loop
            p->Update();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBehaviourCount);
}
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(CountingBehaviour, 94000, kTypeNoFlags)

int main(int argc, char** argv)
{
    StartObjectModel();
    benchmark::RegisterBenchmark("BehaviourUpdate10k/Engine", [](benchmark::State& s) { Engine(s, 1); });
    benchmark::RegisterBenchmark("BehaviourUpdate10k/VirtualLoop", VirtualLoop);
    benchmark::RegisterBenchmark("BehaviourUpdate10kIn8Orders/Engine", [](benchmark::State& s) { Engine(s, 8); });
    benchmark::RegisterBenchmark("BehaviourUpdate10kIn8Orders/VirtualLoop", VirtualLoop);
    const int result = RunBenchmarksWithRatios(argc, argv);
    TypeRegistry::RunShutDownCallbacks();
    GetMessageHandler().Cleanup();
    StaticInitRegistry::CleanupAll();
    return result;
}
