#include "Runtime/PreloadManager/LoadOperation.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/PreloadManager/IntegrationQueue.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"

// Stand-ins for the asset classes the loader finishes early.
#define ROUTER_TEST_CLASS(Name, Base, ClassID)                           \
    class Name : public Base                                             \
    {                                                                    \
        DAVOR_DECLARE_OBJECT_CLASS(Name, Base)                           \
    public:                                                              \
        Name(MemLabelId label, CreationMode mode) : Base(label, mode) {} \
    };                                                                   \
    DAVOR_IMPLEMENT_OBJECT_CLASS(Name, ClassID, kTypeNoFlags)
namespace
{
ROUTER_TEST_CLASS(Texture, NamedObject, 95301)
ROUTER_TEST_CLASS(Texture2D, Texture, 95302)
ROUTER_TEST_CLASS(Mesh, NamedObject, 95303)
ROUTER_TEST_CLASS(AudioClip, NamedObject, 95304)
ROUTER_TEST_CLASS(AnimationClip, NamedObject, 95305)
ROUTER_TEST_CLASS(Material, NamedObject, 95306)

class RoutingOperation : public LoadOperation
{
public:
    RoutingOperation() : LoadOperation(kMemTest) {}
    using LoadOperation::GetIntegrationQueue;
    using LoadOperation::SetupProgress;
};

template <class T>
Object* New()
{
    return Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic());
}

TEST(LoadOperationRouter, ReadTexturesMeshesAndClipsAreQueuedAtOnceOthersWait)
{
    StaticInitRegistry::InitializeAll();
    ASSERT_TRUE(RegisterCoreModuleClasses());
    ASSERT_TRUE(RegisterObjectClass<Texture>("Test"));
    ASSERT_TRUE(RegisterObjectClass<Texture2D>("Test"));
    ASSERT_TRUE(RegisterObjectClass<Mesh>("Test"));
    ASSERT_TRUE(RegisterObjectClass<AudioClip>("Test"));
    ASSERT_TRUE(RegisterObjectClass<AnimationClip>("Test"));
    ASSERT_TRUE(RegisterObjectClass<Material>("Test"));
    ASSERT_TRUE(TypeRegistry::InitializeAllTypes());

    RoutingOperation* operation = DAVOR_NEW(RoutingOperation, kMemTest)();
    LoadProgress progress;
    operation->SetupProgress(progress, 6.0f);
    std::vector<Object*> objects = {New<Material>(), New<Texture2D>(), New<Mesh>(), New<AudioClip>(), New<AnimationClip>(), New<Texture>()};
    for (Object* object : objects)
        progress.ObjectRead(*object);

    std::vector<InstanceID> queued;
    while (InstanceID* id = operation->GetIntegrationQueue().Peek())
    {
        queued.push_back(*id);
        operation->GetIntegrationQueue().Pop();
    }
    std::vector<InstanceID> expected;
    for (size_t i = 1; i < objects.size(); ++i)
        expected.push_back(objects[i]->GetInstanceID());
    EXPECT_EQ(expected, queued);
    operation->Release();
    for (Object* object : objects)
        Object::DeleteRegisteredObject(object);
}
} // namespace

namespace scenetest
{
namespace
{
class LoadResourceOperationTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteScene("", m_Level, m_Shared);
        m_Resources = static_cast<ResourceManager*>(Object::CreateByType(ResourceManager::GetTypeStatic(), ResourceManager::GetTypeStatic()));
        m_Resources->GetContainer().Insert(core::string("models/asset"), PPtr<Object>::FromInstanceID(AssetID()));
        SetGlobalManager(kResourceManagerIndex, m_Resources);
    }
    void TearDown() override
    {
        SetGlobalManager(kResourceManagerIndex, nullptr);
        SceneFixture::TearDown();
    }
    InstanceID AssetID() { return GetPersistentManager().GetInstanceIDForPath(m_Shared.c_str(), 2); }

    // Runs one resource load to completion; true when the asset is live afterwards.
    bool LoadAndCheck(const char* path)
    {
        LoadResourceOperation* operation = CreateLoadResourceOperation(path);
        GetPreloadManager().WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(1.0f, operation->GetProgress());
        operation->Release();
        return Object::FindRegisteredObject(AssetID()) != nullptr;
    }

    std::string m_Level, m_Shared;
    ResourceManager* m_Resources = nullptr;
};

TEST_F(LoadResourceOperationTest, PathThatMatchesNothingCompletesEmpty)
{
    EXPECT_FALSE(LoadAndCheck("models/missing"));
}

TEST_F(LoadResourceOperationTest, PathIsMatchedWithoutCase)
{
    EXPECT_TRUE(LoadAndCheck("Models/Asset"));
}

TEST_F(LoadResourceOperationTest, EmptyPathLoadsTheWholeContainer)
{
    EXPECT_TRUE(LoadAndCheck(""));
}
} // namespace
} // namespace scenetest
