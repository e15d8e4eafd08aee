// One update phase over 10k script components: the behaviour manager calls each component, which
// calls its script's Update through the scripting bridge (method table slot, invocation record,
// the runtime's invoker), against the floor: a loop of direct virtual calls on the same 10k script
// objects. "allocs_per_frame" counts heap requests and "gc_bytes_per_frame" collected-heap bytes
// allocated while frames run; both must be 0.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Benchmarks/HeapRequestCounter.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"

namespace BenchScripts
{
constexpr int kComponentCount = 10000;
constexpr int kPerGameObject = 100;

class Counter : public DavorEngine::MonoBehaviour
{
public:
    virtual void Update() { ++m_Count; }
    uint64_t m_Count = 0;
};

void RegisterScripts()
{
    ScriptRuntime::ClassBuilder<Counter>("BenchScripts.dll", "BenchScripts", "Counter")
        .Base<DavorEngine::MonoBehaviour>()
        .Method("Update", &Counter::Update)
        .Register();
}

void StartEngine()
{
    StaticInitRegistry::InitializeAll();
    RegisterCoreModuleClasses();
    RegisterGameObjectClasses();
    RegisterMonoClasses();
    TypeRegistry::InitializeAllTypes();
    GetMessageHandler().Initialize(Object::GetTypeStatic());
    MonoBehaviour::RegisterMessageHandlers(GetMessageHandler());
    GetMessageHandler().ResolveCallbacks();
    TypeRegistry::RunStartUpCallbacks();

    const char* argv[] = {"ScriptUpdateBenchmarks"};
    InitializeScriptingRuntime("Managed", "Managed", 1, argv);
    RegisterScripts();
    MonoManager* manager = static_cast<MonoManager*>(Object::CreateByType(MonoManager::GetTypeStatic(), MonoManager::GetTypeStatic()));
    SetGlobalManager(kMonoManagerIndex, manager);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string(DavorEngine::kMonoScriptClassesAssembly));
    names.push_back(core::string("BenchScripts.dll"));
    dynamic_array<int32_t> kinds(kMemTempAlloc);
    kinds.push_back(0);
    kinds.push_back(0);
    manager->SetAssemblies(names, kinds);
    manager->LoadAssemblies();
}

struct Scene
{
    std::vector<GameObject*> objects;
    std::vector<MonoBehaviour*> behaviours;

    Scene()
    {
        ScriptingClassPtr counter = FindScriptingClassInAssembly("BenchScripts.dll", "BenchScripts", "Counter");
        for (int i = 0; i < kComponentCount; ++i)
        {
            if (i % kPerGameObject == 0)
            {
                objects.push_back(static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic())));
                objects.back()->Activate();
            }
            behaviours.push_back(AddScriptComponent(*objects.back(), counter));
        }
        // Start runs before the first update; keep it out of the measured frames.
        GetBehaviourManager().Update();
    }
    ~Scene()
    {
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
};

void ReportAllocations(benchmark::State& state, uint64_t heapBefore, size_t gcBefore)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(HeapRequestCount() - heapBefore) / frames;
    state.counters["gc_bytes_per_frame"] = static_cast<double>(GC_get_total_bytes() - gcBefore) / frames;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kComponentCount);
}

void Engine(benchmark::State& state)
{
    Scene scene;
    const uint64_t heapBefore = HeapRequestCount();
    const size_t gcBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        GetBehaviourManager().Update();
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, heapBefore, gcBefore);
}

void DirectVirtualCall(benchmark::State& state)
{
    Scene scene;
    std::vector<Counter*> scripts;
    for (MonoBehaviour* behaviour : scene.behaviours)
        scripts.push_back(reinterpret_cast<Counter*>(behaviour->GetInstance()));
    const uint64_t heapBefore = HeapRequestCount();
    const size_t gcBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        for (Counter* script : scripts)
        {
            benchmark::DoNotOptimize(script); // keeps the call virtual and in the loop
            script->Update();
        }
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, heapBefore, gcBefore);
}
} // namespace BenchScripts

int main(int argc, char** argv)
{
    BenchScripts::StartEngine();
    // The counter must see engine allocations, or a zero would prove nothing.
    const uint64_t probe = HeapRequestCount();
    void* block = DAVOR_MALLOC(kMemDefault, 256);
    DAVOR_FREE(kMemDefault, block);
    if (HeapRequestCount() == probe)
        return 1;
    benchmark::RegisterBenchmark("ScriptUpdate10k/Engine", BenchScripts::Engine);
    benchmark::RegisterBenchmark("ScriptUpdate10k/DirectVirtualCall", BenchScripts::DirectVirtualCall);
    return RunBenchmarksWithRatios(argc, argv);
}
