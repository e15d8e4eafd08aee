#include "Runtime/Misc/ResourceManager.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/UnusedAssetCollector.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace scenetest
{
namespace
{
class ResourceCollectionTest : public SceneFixture
{
};

TEST_F(ResourceCollectionTest, CountedIDsKeepTheirObjectsUntilReleased)
{
    SceneAsset& child = NewAsset("Child");
    SceneAsset& kept = NewAsset("Kept", &child);
    const InstanceID keptID = kept.GetInstanceID();
    const InstanceID childID = child.GetInstanceID();
    AssetReferenceStorage& storage = GetAssetReferenceStorage();
    storage.Acquire(keptID);
    storage.Acquire(keptID);

    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_TRUE(Alive(keptID));
    EXPECT_TRUE(Alive(childID));

    storage.Release(keptID);
    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_TRUE(Alive(keptID)) << "one reference is left";

    storage.Release(keptID);
    EXPECT_EQ(0u, storage.GetCount(keptID));
    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_FALSE(Alive(keptID));
    EXPECT_FALSE(Alive(childID));
}

TEST_F(ResourceCollectionTest, LoadablePathsDoNotKeepTheirAssetsLoaded)
{
    EXPECT_TRUE(ResourceManager::GetTypeStatic()->HasAttribute(NoReferencesToScanAttribute));
    SceneAsset& asset = NewAsset("Listed");
    const InstanceID id = asset.GetInstanceID();
    ResourceManager* resources = static_cast<ResourceManager*>(Object::CreateByType(ResourceManager::GetTypeStatic(), ResourceManager::GetTypeStatic()));
    resources->GetContainer().Insert(core::string("listed"), PPtr<Object>::FromInstanceID(id));
    SetGlobalManager(kResourceManagerIndex, resources);

    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(Alive(resources->GetInstanceID()));
    SetGlobalManager(kResourceManagerIndex, nullptr);
}
} // namespace
} // namespace scenetest
