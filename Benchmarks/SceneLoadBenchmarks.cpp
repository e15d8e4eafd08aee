// Loading and unloading at scale: a whole-file scene load of 50k objects (read, integrated and
// awoken) against memcpy of the file's bytes, and one unused-asset collection over 100k objects
// against a plain mark over std::unordered_map of the same reference graph.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Benchmarks/MemcpyReference.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"

namespace
{
// A scene-sized object: a few values and one reference.
class BenchAsset : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(BenchAsset, Object)
    DAVOR_DECLARE_OBJECT_TRANSFERS()
public:
    BenchAsset(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Values[0], "m_A");
        transfer.Transfer(m_Values[1], "m_B");
        transfer.Transfer(m_Values[2], "m_C");
        transfer.Transfer(m_Values[3], "m_D");
        transfer.Transfer(m_Ref, "m_Ref");
    }
    float m_Values[4] = {0, 0, 0, 0};
    PPtr<Object> m_Ref;
};
} // namespace

DAVOR_IMPLEMENT_OBJECT_CLASS(BenchAsset, 94500, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(BenchAsset)

namespace
{
constexpr int kSceneObjects = 50000;
constexpr int kCollectedObjects = 100000;

BenchAsset* NewAsset()
{
    return static_cast<BenchAsset*>(Object::CreateByType(BenchAsset::GetTypeStatic(), BenchAsset::GetTypeStatic()));
}

void DeleteAllAssets()
{
    dynamic_array<Object*> live;
    Object::FindObjectsOfType(BenchAsset::GetTypeStatic(), live);
    for (Object* object : live)
        DeleteObjectImmediately(object);
}

// Object i references object i + 1 (path IDs 1..n); written through a reference translation
// that stores live IDs as path IDs of the same file.
std::map<InstanceID, int64_t>* s_PathIDs = nullptr;
void ToLocal(InstanceID id, int32_t& fileID, int64_t& pathID)
{
    auto found = s_PathIDs->find(id);
    fileID = 0;
    pathID = found != s_PathIDs->end() ? found->second : 0;
}

struct SceneFile
{
    std::string path;
    dynamic_array<uint8_t> bytes;
    SceneFile()
    {
        path = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/davor_scene_benchmark.level";
        std::vector<BenchAsset*> objects;
        std::map<InstanceID, int64_t> pathIDs;
        for (int i = 0; i < kSceneObjects; ++i)
        {
            objects.push_back(NewAsset());
            pathIDs[objects.back()->GetInstanceID()] = i + 1;
        }
        for (int i = 0; i + 1 < kSceneObjects; ++i)
            objects[i]->m_Ref = PPtr<Object>(objects[i + 1]);
        PersistentReferenceTranslation previous = GetPersistentReferenceTranslation();
        PersistentReferenceTranslation writing;
        writing.instanceIDToLocalKey = &ToLocal;
        s_PathIDs = &pathIDs;
        SetPersistentReferenceTranslation(writing);
        SerializedFileWriter writer(17);
        for (int i = 0; i < kSceneObjects; ++i)
            writer.AddObject(i + 1, *objects[i]);
        SetPersistentReferenceTranslation(previous);
        writer.Write(bytes);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        DeleteAllAssets();
    }
    ~SceneFile() { remove(path.c_str()); }
};

const SceneFile& GetSceneFile()
{
    static const SceneFile file;
    return file;
}

void BM_WholeFileSceneLoad(benchmark::State& state)
{
    const SceneFile& scene = GetSceneFile();
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<InstanceID> ids;
    for (auto _ : state)
    {
        manager.LoadFileCompletely(scene.path.c_str(), nullptr, &ids, kLoadFileSceneRange, nullptr);
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        manager.MovePendingToQueue(ids.data(), ids.size(), queue);
        queue.RegisterAll();
        queue.AwakeAll();
        state.PauseTiming();
        if (Object::GetLiveObjectCount() < static_cast<size_t>(kSceneObjects))
            state.SkipWithError("objects missing after the load");
        DeleteAllAssets();
        manager.UnloadFile(scene.path.c_str(), true);
        state.ResumeTiming();
    }
    SetBufferBytesProcessed(state, scene.bytes);
}

void BM_SceneLoadMemcpyReference(benchmark::State& state)
{
    RunMemcpyReference(state, GetSceneFile().bytes);
}

// Half the objects hang off a pinned root in chains of 100; the other half reference nothing.
void BuildCollectionPopulation(std::vector<BenchAsset*>& objects)
{
    objects.clear();
    for (int i = 0; i < kCollectedObjects; ++i)
        objects.push_back(NewAsset());
    for (int i = 0; i < kCollectedObjects / 2; ++i)
    {
        if (i % 100 == 0)
            objects[i]->SetHideFlags(32);
        if (i % 100 != 99)
            objects[i]->m_Ref = PPtr<Object>(objects[i + 1]);
    }
}

void BM_UnusedAssetCollection(benchmark::State& state)
{
    std::vector<BenchAsset*> objects;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildCollectionPopulation(objects);
        state.ResumeTiming();
        UnloadUnusedAssetsImmediate(false, false);
        state.PauseTiming();
        if (Object::GetLiveObjectCount() < static_cast<size_t>(kCollectedObjects / 2))
            state.SkipWithError("reachable objects were collected");
        DeleteAllAssets();
        state.ResumeTiming();
    }
}

// The same mark and sweep over std::unordered_map with the references read straight from the
// objects, deleting the unreached ones the plain way.
void BM_UnusedAssetCollectionReference(benchmark::State& state)
{
    std::vector<BenchAsset*> objects;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildCollectionPopulation(objects);
        state.ResumeTiming();
        dynamic_array<Object*> live;
        Object::FindObjectsOfType(Object::GetTypeStatic(), live);
        std::unordered_map<InstanceID, size_t> index;
        index.reserve(live.size() * 2);
        for (size_t i = 0; i < live.size(); ++i)
            index.emplace(live[i]->GetInstanceID(), i);
        std::vector<char> marked(live.size(), 0);
        std::vector<size_t> stack;
        for (size_t i = 0; i < live.size(); ++i)
            if ((live[i]->GetHideFlags() & 32) != 0 || !live[i]->Is<BenchAsset>())
            {
                marked[i] = 1;
                stack.push_back(i);
            }
        while (!stack.empty())
        {
            Object* object = live[stack.back()];
            stack.pop_back();
            if (!object->Is<BenchAsset>())
                continue;
            auto found = index.find(static_cast<BenchAsset*>(object)->m_Ref.GetInstanceID());
            if (found != index.end() && !marked[found->second])
            {
                marked[found->second] = 1;
                stack.push_back(found->second);
            }
        }
        for (size_t i = 0; i < live.size(); ++i)
            if (!marked[i])
                DeleteObjectImmediately(live[i]);
        state.PauseTiming();
        DeleteAllAssets();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WholeFileSceneLoad)->Name("SceneLoad50k/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoadMemcpyReference)->Name("SceneLoad50k/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnusedAssetCollection)->Name("Collect100k/Engine")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnusedAssetCollectionReference)->Name("Collect100k/unordered_map")->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerInstance().InitializeMainThread();
    StaticInitRegistry::InitializeAll();
    if (!RegisterCoreModuleClasses() || !RegisterObjectClass<BenchAsset>("Benchmarks") || !TypeRegistry::InitializeAllTypes())
        return 1;
    AwakeAfterLoadQueue::RegisterOrder();
    CreatePersistentManager();
    return RunBenchmarksWithRatios(argc, argv, RatioOf::kTime);
}
