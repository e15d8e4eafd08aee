#include "Modules/AssetBundle/AssetBundleModule.h"

#include <gtest/gtest.h>

#include "Modules/AssetBundle/AssetBundleFileSystem.h"
#include "Modules/AssetBundle/IAssetBundle.h"
#include "Modules/DavorWebRequestAssetBundle/DavorWebRequestAssetBundleModule.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

TEST(AssetBundleModuleTest, ModuleStartInstallsTheInterfaceAndShutdownClearsIt)
{
    EXPECT_EQ(nullptr, GetIAssetBundle());
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    InitializeModules(registry);
    IAssetBundle* module = GetIAssetBundle();
    ASSERT_NE(nullptr, module);
    EXPECT_STREQ("archive:/", module->GetArchivePrefix());
    registry.GetAfterStartCallbacks().Invoke(&registry);
    EXPECT_TRUE(IsDavorWebRequestAssetBundleModulePresent());
    registry.GetShutdownCallbacks().Invoke(&registry);
    EXPECT_EQ(nullptr, GetIAssetBundle());
    EXPECT_FALSE(IsDavorWebRequestAssetBundleModulePresent());
}

TEST(AssetBundleModuleTest, ModuleStartWithTheScriptRuntimeRegistersTheBundleScriptClasses)
{
    ScriptRuntime::EnsureInitialized();
    EXPECT_EQ(nullptr, FindScriptingClass("DavorEngine.AssetBundleModule.dll", "DavorEngine", "AssetBundle"));
    InitializeModules(ModuleCallbackRegistry::Get());
    struct
    {
        const char* assembly;
        const char* nameSpace;
        const char* name;
    } classes[] = {
        {"DavorEngine.AssetBundleModule.dll", "DavorEngine", "AssetBundle"},
        {"DavorEngine.AssetBundleModule.dll", "DavorEngine", "AssetBundleCreateRequest"},
        {"DavorEngine.AssetBundleModule.dll", "DavorEngine", "AssetBundleRequest"},
        {"DavorEngine.DavorWebRequestAssetBundleModule.dll", "DavorEngine.Networking", "DownloadHandlerAssetBundle"},
    };
    for (const auto& c : classes)
        EXPECT_NE(nullptr, FindScriptingClass(c.assembly, c.nameSpace, c.name)) << c.name;
    ModuleCallbackRegistry::Get().GetShutdownCallbacks().Invoke(nullptr);
}

TEST(AssetBundleModuleTest, RedirectHandlerIsMountedOnlyWhileBundlesAreMounted)
{
    AssetBundleFileSystem& files = GetAssetBundleFileSystem();
    EXPECT_FALSE(files.IsRegistered());
    EXPECT_TRUE(files.HandlesPath("archive:/CAB-x/CAB-x"));
    EXPECT_FALSE(files.HandlesPath("/tmp/archive:/x"));
    EXPECT_STREQ("archive:/a/b", files.ToAbsolutePath("a/b").c_str());
    EXPECT_STREQ("archive:/a", files.ToAbsolutePath("archive:/a").c_str());
    EXPECT_STREQ("ArchiveRedirect", files.GetName());
    FileEntryData entry("archive:/nothing");
    EXPECT_FALSE(files.CanAccess(entry, 0));
    EXPECT_EQ(kFileSystemErrorNotSupported, entry.GetLastError());
    EXPECT_FALSE(GetFileSystem().IsMounted(&files));
}
