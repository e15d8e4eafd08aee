// Test support for scene loading: the object model started with game objects, real transforms,
// the persistent manager and the managers a load touches; a component and an asset class that
// reference other objects and trace their awakes; and a writer of scene and asset files made
// from live objects with the project's serialized-file writer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Transform/Transform.h"

class TimeManager;
class DelayedCallManager;

namespace scenetest
{
// "awake <name> <mode>" for every traced awake, in order.
std::vector<std::string>& Trace();

// A component that references one object.
class LinkComponent : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(LinkComponent, Davor::Component)
public:
    LinkComponent(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    void AwakeAfterLoad(AwakeMode mode) override;
    // Traces "level loaded <name> <build index>".
    static void OnLevelWasLoaded(Object* receiver, int32_t messageIndex, MessageData& data);

    PPtr<Object> m_Target;

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An asset with a value that may reference another object.
class SceneAsset : public Object
{
    DAVOR_DECLARE_OBJECT_CLASS(SceneAsset, Object)
public:
    SceneAsset(MemLabelId label, CreationMode mode) : Object(label, mode) {}
    ~SceneAsset() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    // Destructors run so far, on any thread.
    static int GetDestroyedCount();
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }

    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
    std::string m_Name;

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Writes live objects under the path IDs given. References between the objects of one file are
// stored as (0, path ID); references to objects of another builder's file as that file's
// external entry.
class FileBuilder
{
public:
    void Add(int64_t pathID, Object& object);
    // Objects of other's file are referenced through an external entry of this file.
    void Reference(const FileBuilder& other, const std::string& otherPath);
    void Save(const std::string& path);

private:
    static void ToLocal(InstanceID id, int32_t& fileID, int64_t& pathID);
    std::vector<std::pair<int64_t, Object*>> m_Objects;
    std::map<InstanceID, std::pair<int32_t, int64_t>> m_Keys;
    std::vector<std::string> m_Externals;
};

class SceneFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;

    GameObject& Make(const char* name, GameObject* parent = nullptr);
    // A SceneAsset that may reference another object.
    static SceneAsset& NewAsset(const char* name, Object* ref = nullptr);
    static bool Alive(InstanceID id) { return Object::FindRegisteredObject(id) != nullptr; }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }
    std::string TempPath(const char* name);
    // Live game objects with the name.
    static std::vector<GameObject*> FindGameObjects(const char* name);
    // Deletes every game object and asset made so far (after they were written).
    static void DestroyEverything();

    // Writes "level" (Root with a LinkComponent to the asset, its child Child) and "shared" (a
    // PreloadData listing the asset at path ID 1, the SceneAsset "Asset" of value 7 at 2).
    void WriteScene(const char* prefix, std::string& levelPath, std::string& sharedPath);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<std::string> m_Written;
};
} // namespace scenetest
