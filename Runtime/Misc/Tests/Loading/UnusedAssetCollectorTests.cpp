#include "Runtime/Misc/UnusedAssetCollector.h"

#include <gtest/gtest.h>

#include "Modules/AssetBundle/IAssetBundle.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace scenetest
{
namespace
{
class UnusedAssetCollectorTest : public SceneFixture
{
};

TEST_F(UnusedAssetCollectorTest, UnreachedAssetsGoAndWhatRootsReachStays)
{
    SceneAsset& deep = NewAsset("Deep");
    SceneAsset& used = NewAsset("Used", &deep);
    SceneAsset& orphan = NewAsset("Orphan");
    SceneAsset& orphanChild = NewAsset("OrphanChild");
    orphan.m_Ref = PPtr<Object>(&orphanChild);
    SceneAsset& pinned = NewAsset("Pinned");
    pinned.SetHideFlags(32);
    GameObject& holder = Make("Holder");
    LinkComponent* link = static_cast<LinkComponent*>(Object::CreateByType(LinkComponent::GetTypeStatic(), LinkComponent::GetTypeStatic()));
    holder.AddComponentToList(*link);
    link->m_Target = PPtr<Object>(&used);
    const InstanceID ids[] = {deep.GetInstanceID(), used.GetInstanceID(), orphan.GetInstanceID(), orphanChild.GetInstanceID(),
                              pinned.GetInstanceID(), holder.GetInstanceID(), TransformOf(holder).GetInstanceID()};

    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_TRUE(Alive(ids[0])) << "reached through the asset the component references";
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    EXPECT_TRUE(Alive(ids[4])) << "hide flag 32 keeps an asset";
    EXPECT_TRUE(Alive(ids[5])) << "scene objects are never candidates";
    EXPECT_TRUE(Alive(ids[6]));
}

TEST_F(UnusedAssetCollectorTest, KeepingRuntimeObjectsKeepsEveryRuntimeAsset)
{
    const InstanceID id = NewAsset("Runtime").GetInstanceID();
    UnloadUnusedAssetsImmediate(true, true);
    EXPECT_TRUE(Alive(id));
    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_FALSE(Alive(id));
}

TEST_F(UnusedAssetCollectorTest, WhatOnlyAPreloadListReferencesIsUnloaded)
{
    // The list itself is kept (hide flag 32) and reached, but what it lists is not followed.
    PreloadData* preload = static_cast<PreloadData*>(Object::CreateByType(PreloadData::GetTypeStatic(), PreloadData::GetTypeStatic()));
    preload->SetHideFlags(32);
    SceneAsset& listed = NewAsset("Listed");
    preload->m_Assets.push_back(PPtr<Object>(&listed));
    const InstanceID preloadID = preload->GetInstanceID();
    const InstanceID listedID = listed.GetInstanceID();
    UnloadUnusedAssetsImmediate(true, false);
    EXPECT_TRUE(Alive(preloadID));
    EXPECT_FALSE(Alive(listedID));
    DeleteObjectImmediately(preload);
}

// The bundle module's two answers: the class it owns and what its loads in flight hand out.
class FakeBundleModule : public IAssetBundle
{
public:
    const TypeRecord* bundleType = nullptr;
    dynamic_array<InstanceID> loading;

    const char* GetArchivePrefix() override { return ""; }
    bool GetScenePaths(const char*, core::string&, core::string&, core::string&) override { return false; }
    void CollectPreloadDataFor(const dynamic_array<core::string>&, dynamic_array<InstanceID>&, bool) override {}
    void GetLoadingInstanceIDs(dynamic_array<InstanceID>& out) override { out.insert(out.end(), loading.begin(), loading.end()); }
    bool IsAssetBundleType(const TypeRecord* type) override { return type == bundleType; }
    bool GetPreloadDataForPath(Object*, const char*, dynamic_array<InstanceID>&) override { return false; }
};

TEST_F(UnusedAssetCollectorTest, BundlesAndWhatBundleLoadsHandOutAreKept)
{
    FakeBundleModule module;
    // PreloadData stands in for the module's bundle class.
    module.bundleType = PreloadData::GetTypeStatic();
    Object* bundle = Object::CreateByType(PreloadData::GetTypeStatic(), PreloadData::GetTypeStatic());
    SceneAsset& referenced = NewAsset("Referenced");
    SceneAsset& handedOut = NewAsset("HandedOut", &referenced);
    SceneAsset& unused = NewAsset("Unused");
    module.loading.push_back(handedOut.GetInstanceID());
    const InstanceID ids[] = {bundle->GetInstanceID(), handedOut.GetInstanceID(), referenced.GetInstanceID(), unused.GetInstanceID()};
    SetIAssetBundle(&module);
    UnloadUnusedAssetsImmediate(true, false);
    SetIAssetBundle(nullptr);
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2])) << "a loaded object's references are followed";
    EXPECT_FALSE(Alive(ids[3]));
    DeleteObjectImmediately(bundle);
}

InstanceID s_RootFromCallback = 0;
void MarkCallbackRoot(GarbageCollectorMarker& marker)
{
    MarkInstanceIDReachable(s_RootFromCallback, marker);
}

TEST_F(UnusedAssetCollectorTest, RootCallbacksKeepWhatTheyMark)
{
    SceneAsset& child = NewAsset("Child");
    SceneAsset& marked = NewAsset("Marked", &child);
    s_RootFromCallback = marked.GetInstanceID();
    const InstanceID childID = child.GetInstanceID();
    GlobalCallbacks::Get().collectUnloadRoots.Register(&MarkCallbackRoot);
    UnloadUnusedAssetsImmediate(true, false);
    GlobalCallbacks::Get().collectUnloadRoots.Unregister(&MarkCallbackRoot);
    EXPECT_TRUE(Alive(s_RootFromCallback));
    EXPECT_TRUE(Alive(childID));
}

// A root callback that makes a new object referencing an otherwise unreached asset, once.
InstanceID s_Target = 0;
InstanceID s_Late = 0;
void LoadDuringMarking(GarbageCollectorMarker&)
{
    if (s_Late != 0)
        return;
    SceneAsset* late = static_cast<SceneAsset*>(Object::CreateByType(SceneAsset::GetTypeStatic(), SceneAsset::GetTypeStatic()));
    late->SetHideFlags(32);
    late->m_Ref = PPtr<Object>::FromInstanceID(s_Target);
    s_Late = late->GetInstanceID();
}

TEST_F(UnusedAssetCollectorTest, ObjectsAppearingWhileMarkingMakeTheRunStartOverInsteadOfDeletingWhatTheyUse)
{
    s_Target = NewAsset("Target").GetInstanceID();
    s_Late = 0;
    GlobalCallbacks::Get().collectUnloadRoots.Register(&LoadDuringMarking);
    LogRecorder log;
    UnloadUnusedAssetsImmediate(true, false);
    GlobalCallbacks::Get().collectUnloadRoots.Unregister(&LoadDuringMarking);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", log.messages[0]);
    EXPECT_TRUE(Alive(s_Late));
    EXPECT_TRUE(Alive(s_Target)) << "the new object references it";
}

TEST_F(UnusedAssetCollectorTest, ManyUnreachedObjectsGoInSeveralBatches)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewAsset("Bulk").GetInstanceID());
    const InstanceID kept = NewAsset("Kept").GetInstanceID();
    Object::FindRegisteredObject(kept)->SetHideFlags(32);
    UnloadUnusedAssetsImmediate(false, false);
    for (InstanceID id : ids)
        ASSERT_FALSE(Alive(id));
    EXPECT_TRUE(Alive(kept));
}
} // namespace
} // namespace scenetest
