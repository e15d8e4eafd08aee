#include "Runtime/PreloadManager/LoadOperation.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/PersistentManager.h"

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
