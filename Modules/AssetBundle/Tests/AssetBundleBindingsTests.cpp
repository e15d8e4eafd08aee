#include "Modules/AssetBundle/AssetBundleBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Modules/AssetBundle/AssetBundleLoadAssetOperation.h"
#include "Modules/AssetBundle/AssetBundleManager.h"
#include "Modules/AssetBundle/Tests/BundleTestSupport.h"
#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundle.h"
#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundleBindings.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/Tests/Caching/ScriptCallTestSupport.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"
#include "Runtime/Utilities/Hash128.h"

using namespace bundletest;

namespace
{
using Obj = ScriptingObjectPtr;
using scriptcalltest::ICall;
using scriptcalltest::Raised;

// Script objects that hold native operations or download handlers, kept where the collector
// looks (program statics) and released in TearDown as their finalizers would, so that nothing
// native outlives the test.
Obj s_Owned[32];
int s_OwnedCount = 0;

Obj Own(Obj object)
{
    if (object != nullptr && s_OwnedCount < 32)
        s_Owned[s_OwnedCount++] = object;
    return object;
}

void ReleaseOwned()
{
    ScriptRuntime::ScriptClass* handlerClass = ScriptRuntime::ClassOf<DavorEngine::Networking::DownloadHandlerAssetBundle>();
    for (int i = 0; i < s_OwnedCount; ++i)
    {
        ScriptRuntime::Object* object = reinterpret_cast<ScriptRuntime::Object*>(s_Owned[i]);
        if (ScriptRuntime::IsSubclassOf(object->GetClass(), handlerClass, false))
        {
            auto* handler = static_cast<DavorEngine::Networking::DownloadHandler*>(object);
            DAVOR_DELETE(reinterpret_cast<DownloadHandlerAssetBundle*>(handler->m_Ptr), kMemWebRequest);
            handler->m_Ptr = 0;
        }
        else
        {
            AsyncOperation* operation = GetAsyncOperationFromScriptObject(s_Owned[i]);
            static_cast<DavorEngine::AsyncOperation*>(object)->m_Ptr = 0;
            AsyncOperation::InternalDestroy(operation);
        }
        s_Owned[i] = nullptr;
    }
    s_OwnedCount = 0;
}


const auto LoadFromFileAsync = [](Obj path, uint32_t crc, uint64_t offset) {
    return Own(ICall<Obj (*)(Obj, uint32_t, uint64_t)>(
        "DavorEngine.AssetBundle::LoadFromFileAsync_Internal(System.String,System.UInt32,System.UInt64)")(path, crc, offset));
};
const auto LoadFromMemory = [](Obj bytes, uint32_t crc) {
    return ICall<Obj (*)(Obj, uint32_t)>("DavorEngine.AssetBundle::LoadFromMemory_Internal(System.Byte[],System.UInt32)")(bytes, crc);
};
const auto LoadAsset = [](Obj self, Obj name, Obj type) {
    return ICall<Obj (*)(Obj, Obj, Obj)>("DavorEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)")(self, name, type);
};
const auto LoadAssetAsync = [](Obj self, Obj name, Obj type) {
    return Own(ICall<Obj (*)(Obj, Obj, Obj)>("DavorEngine.AssetBundle::LoadAssetAsync_Internal(System.String,System.Type)")(self, name, type));
};
const auto LoadAssetWithSubAssets = [](Obj self, Obj name, Obj type) {
    return ICall<Obj (*)(Obj, Obj, Obj)>("DavorEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)")(self, name,
                                                                                                                            type);
};
const auto UnloadBundle = [](Obj self, bool all) {
    ICall<void (*)(Obj, bool)>("DavorEngine.AssetBundle::Unload(System.Boolean)")(self, all);
};
const auto GetAssetBundle = [](Obj request) {
    return ICall<Obj (*)(Obj)>("DavorEngine.AssetBundleCreateRequest::get_assetBundle()")(request);
};
const auto GetAsset = [](Obj request) { return ICall<Obj (*)(Obj)>("DavorEngine.AssetBundleRequest::get_asset()")(request); };


Obj Text(const std::string& text)
{
    return ScriptingStringNew(text.c_str());
}

Obj TypeOf(ScriptingClassPtr klass)
{
    return ScriptingClassGetSystemType(klass);
}

ScriptingClassPtr EngineClass(const char* assembly, const char* name)
{
    return FindScriptingClass(assembly, "DavorEngine", name);
}

std::string NameOf(Obj wrapper)
{
    Object* object = GetCachedPtrFromScriptingWrapper(wrapper);
    return object != nullptr ? object->GetName() : "<none>";
}

Obj ByteArray(const std::vector<uint8_t>& bytes)
{
    Obj array = ScriptingArrayNew(FindScriptingClass("mscorlib.dll", "System", "Byte"), 1, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

class AssetBundleBindingsTest : public BundleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BundleFixture::SetUp());
        ScriptRuntime::EnsureInitialized();
        InternalCallRegistrar();
        DavorEngine::RegisterAssetBundleScriptClasses();
        DavorEngine::Networking::RegisterDownloadHandlerAssetBundleScriptClasses();
        RebuildNativeTypeTables();
        m_ObjectClass = EngineClass(DavorEngine::kMonoScriptClassesAssembly, "Object");
        m_BundleClass = EngineClass(DavorEngine::kAssetBundleScriptClassesAssembly, "AssetBundle");
        ASSERT_NE(nullptr, m_ObjectClass);
        ASSERT_NE(nullptr, m_BundleClass);
    }

    void TearDown() override
    {
        ReleaseOwned();
        ClearNativeTypeTables();
        BundleFixture::TearDown();
    }

    // A bundle loaded through the file entry point and its create request.
    Obj LoadBundle(const std::string& file, const BundleSpec& spec = BundleSpec())
    {
        WriteBundleArchive(Path(file), spec);
        Obj request = LoadFromFileAsync(Text(Path(file)), 0, 0);
        EXPECT_NE(nullptr, request);
        return GetAssetBundle(request);
    }

    ScriptingClassPtr m_ObjectClass = nullptr;
    ScriptingClassPtr m_BundleClass = nullptr;
};
} // namespace

TEST_F(AssetBundleBindingsTest, FileLoadGivesACreateRequestWhoseBundleLoadsAndUnloadsAssets)
{
    WriteBundleArchive(Path("one.bundle"), BundleSpec());
    Obj request = LoadFromFileAsync(Text(Path("one.bundle")), 0, 0);
    ASSERT_NE(nullptr, request);
    EXPECT_STREQ("AssetBundleCreateRequest", ScriptingClassGetName(ScriptingObjectGetClass(request)));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(ScriptingObjectGetClass(request), GetMonoClassRecord().asyncOperation));
    ASSERT_NE(nullptr, GetAsyncOperationFromScriptObject(request));

    // The request waits for the load; asking again gives the same wrapper.
    Obj bundle = GetAssetBundle(request);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(m_BundleClass, ScriptingObjectGetClass(bundle));
    EXPECT_EQ(bundle, GetAssetBundle(request));
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("testbundle"), GetCachedPtrFromScriptingWrapper(bundle));

    // Synchronous loads by name: any type, the engine base type, and a type no asset has.
    Obj alpha = LoadAsset(bundle, Text("alpha"), nullptr);
    EXPECT_EQ("alpha", NameOf(alpha));
    EXPECT_EQ(alpha, LoadAsset(bundle, Text("assets/things/alpha.asset"), TypeOf(m_ObjectClass)));
    EXPECT_EQ(nullptr, LoadAsset(bundle, Text("alpha"), TypeOf(m_BundleClass)));
    EXPECT_EQ(nullptr, LoadAsset(bundle, Text("gamma"), nullptr));

    Obj all = LoadAssetWithSubAssets(bundle, Text(""), TypeOf(m_ObjectClass));
    ASSERT_EQ(2, ScriptingArrayLength(all));
    EXPECT_EQ(m_ObjectClass, ScriptingClassGetElementType(ScriptingObjectGetClass(all)));
    EXPECT_EQ("alpha", NameOf(ScriptingArrayGetRef(all, 0)));
    EXPECT_EQ("beta", NameOf(ScriptingArrayGetRef(all, 1)));
    EXPECT_EQ(0, ScriptingArrayLength(LoadAssetWithSubAssets(bundle, Text(""), TypeOf(m_BundleClass))));

    // Unloading with the loaded objects leaves their wrappers null.
    UnloadBundle(bundle, true);
    EXPECT_TRUE(IsScriptingObjectNull(alpha));
    EXPECT_TRUE(IsScriptingObjectNull(bundle));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindBundleByName("testbundle"));
}

TEST_F(AssetBundleBindingsTest, AsynchronousAssetLoadGivesARequestWhoseAssetMatchesTheType)
{
    Obj bundle = LoadBundle("one.bundle");
    ASSERT_NE(nullptr, bundle);
    Obj request = LoadAssetAsync(bundle, Text("beta"), TypeOf(m_ObjectClass));
    ASSERT_NE(nullptr, request);
    EXPECT_STREQ("AssetBundleRequest", ScriptingClassGetName(ScriptingObjectGetClass(request)));
    EXPECT_EQ("beta", NameOf(GetAsset(request)));

    Obj missing = LoadAssetAsync(bundle, Text("gamma"), nullptr);
    EXPECT_EQ(nullptr, GetAsset(missing));
    Obj wrongType = LoadAssetAsync(bundle, Text("alpha"), TypeOf(m_BundleClass));
    EXPECT_EQ(nullptr, GetAsset(wrongType));
    GetPreloadManager().WaitForAllOperations();

    // Without the objects the loaded asset stays usable.
    Obj beta = GetAsset(request);
    UnloadBundle(bundle, false);
    EXPECT_FALSE(IsScriptingObjectNull(beta));
    EXPECT_TRUE(IsScriptingObjectNull(bundle));
}

TEST_F(AssetBundleBindingsTest, MemoryLoadGivesTheBundleOrNull)
{
    LogRecorder log;
    EXPECT_EQ(nullptr, LoadFromMemory(nullptr, 0));
    EXPECT_EQ(nullptr, LoadFromMemory(ByteArray({}), 0));
    EXPECT_TRUE(log.messages.empty());

    const std::vector<uint8_t> bytes = WriteBundleArchive(Path("mem.bundle"), BundleSpec());
    Obj bundle = LoadFromMemory(ByteArray(bytes), 0);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(m_BundleClass, ScriptingObjectGetClass(bundle));
    EXPECT_EQ("beta", NameOf(LoadAsset(bundle, Text("beta"), nullptr)));
    UnloadBundle(bundle, true);

    // A wrong checksum fails the load: null and one logged error.
    EXPECT_EQ(nullptr, LoadFromMemory(ByteArray(bytes), 12345));
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_NE(std::string::npos, log.messages[0].find("CRC Mismatch")) << log.messages[0];
}

TEST_F(AssetBundleBindingsTest, MisusedCallsRaiseTheirScriptExceptions)
{
    BundleSpec scenes;
    scenes.scenes = true;
    scenes.bundleName = "scenes";
    scenes.assets = {{"assets/scenes/field.scene", "field"}};
    Obj sceneBundle = LoadBundle("scenes.bundle", scenes);
    ASSERT_NE(nullptr, sceneBundle);
    const std::string streamed = "InvalidOperationException: This method cannot be used on a streamed scene AssetBundle.";
    EXPECT_EQ(streamed, Raised([&] { LoadAsset(sceneBundle, Text("field"), nullptr); }));
    EXPECT_EQ(streamed, Raised([&] { LoadAssetAsync(sceneBundle, Text("field"), nullptr); }));
    EXPECT_EQ(streamed, Raised([&] { LoadAssetWithSubAssets(sceneBundle, Text(""), nullptr); }));
    dynamic_array<InstanceID> loading(kMemTempAlloc);
    GetAssetBundleManager().GetLoadingInstanceIDs(loading);
    EXPECT_TRUE(loading.empty());

    Obj unbound = ScriptingObjectNew(m_BundleClass);
    EXPECT_EQ(0u, Raised([&] { LoadAsset(nullptr, Text("alpha"), nullptr); }).find("NullReferenceException"));
    EXPECT_EQ(0u, Raised([&] { LoadAsset(unbound, Text("alpha"), nullptr); }).find("NullReferenceException"));
    EXPECT_EQ(0u, Raised([&] { UnloadBundle(unbound, true); }).find("NullReferenceException"));

    const AssetBundleScriptingClasses* classes = GetAssetBundleScriptingClasses();
    ASSERT_NE(nullptr, classes);
    const std::string self = "ArgumentNullException";
    EXPECT_EQ(0u, Raised([&] { GetAssetBundle(nullptr); }).find(self));
    EXPECT_EQ(0u, Raised([&] { GetAssetBundle(ScriptingObjectNew(classes->AssetBundleCreateRequest)); }).find(self));
    EXPECT_EQ(0u, Raised([&] { GetAsset(ScriptingObjectNew(classes->AssetBundleRequest)); }).find(self));
    // A request of the other kind is not taken for this one.
    LogRecorder log;
    Obj create = LoadFromFileAsync(Text(Path("missing.bundle")), 0, 0);
    EXPECT_EQ(0u, Raised([&] { GetAsset(create); }).find(self));
    EXPECT_EQ(nullptr, GetAssetBundle(create));
    UnloadBundle(sceneBundle, true);
}

namespace
{
using ScriptDownloadHandler = DavorEngine::Networking::DownloadHandlerAssetBundle;

const auto CreateHandler = [](Obj handler, const std::string& url, uint32_t crc) {
    return ICall<intptr_t (*)(Obj, Obj, uint32_t)>(
        "DavorEngine.Networking.DownloadHandlerAssetBundle::Create(DavorEngine.Networking.DownloadHandlerAssetBundle,System.String,System.UInt32)")(
        handler, Text(url), crc);
};
const auto CreateCachedHandler = [](Obj handler, const std::string& url, const std::string& name, const Hash128& hash, uint32_t crc) {
    return ICall<intptr_t (*)(Obj, Obj, Obj, const Hash128*, uint32_t)>(
        "DavorEngine.Networking.DownloadHandlerAssetBundle::CreateCached_Injected(DavorEngine.Networking.DownloadHandlerAssetBundle,"
        "System.String,System.String,DavorEngine.Hash128&,System.UInt32)")(handler, Text(url), Text(name), &hash, crc);
};
const auto HandlerBundle = [](Obj handler) {
    return ICall<Obj (*)(Obj)>("DavorEngine.Networking.DownloadHandlerAssetBundle::get_assetBundle()")(handler);
};

Obj NewScriptHandler()
{
    return Own(reinterpret_cast<Obj>(ScriptRuntime::New<ScriptDownloadHandler>()));
}

DownloadHandlerAssetBundle& NativeHandler(Obj handler)
{
    return *reinterpret_cast<DownloadHandlerAssetBundle*>(static_cast<ScriptDownloadHandler*>(reinterpret_cast<ScriptRuntime::Object*>(handler))->m_Ptr);
}

// What the web request does with a handler: start it, then deliver the body unless it needs none.
void Download(DownloadHandlerAssetBundle& handler, const std::vector<uint8_t>& body)
{
    if (handler.Start())
        return;
    if (!body.empty())
    {
        EXPECT_EQ(body.size(), handler.ReceiveData(body.data(), static_cast<uint32_t>(body.size())));
    }
    handler.CompleteContent();
}
} // namespace

TEST_F(AssetBundleBindingsTest, ScriptDownloadHandlersGiveTheDownloadedOrCachedBundle)
{
    const std::vector<uint8_t> body = WriteBundleArchive(Path("remote.bundle"), BundleSpec());

    // The plain handler: the native handler is stored in the script handler and returned.
    Obj plain = NewScriptHandler();
    const intptr_t native = CreateHandler(plain, "https://host/files/remote.bundle", 0);
    ASSERT_NE(0, native);
    EXPECT_EQ(native, reinterpret_cast<intptr_t>(&NativeHandler(plain)));
    Download(NativeHandler(plain), body);
    Obj bundle = HandlerBundle(plain);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(m_BundleClass, ScriptingObjectGetClass(bundle));
    EXPECT_EQ(bundle, HandlerBundle(plain));
    EXPECT_EQ(kDownloadHandlerAssetBundleDelivered, NativeHandler(plain).GetState());
    UnloadBundle(bundle, true);

    // The cached handler writes the version into the cache; a later one loads it from there.
    Hash128 hash;
    hash.hashData.u32[0] = 0x1234;
    const std::string url = "https://host/files/remote.bundle?v=3";
    Obj first = NewScriptHandler();
    CreateCachedHandler(first, url, "", hash, 0);
    Download(NativeHandler(first), body);
    Obj downloaded = HandlerBundle(first);
    ASSERT_NE(nullptr, downloaded);
    UnloadBundle(downloaded, true);
    EXPECT_TRUE(GetCachingManager().IsCached(url.c_str(), "", hash));

    Obj second = NewScriptHandler();
    CreateCachedHandler(second, url, "", hash, 0);
    EXPECT_TRUE(NativeHandler(second).Start());
    Obj cached = HandlerBundle(second);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ("alpha", NameOf(LoadAsset(cached, Text("alpha"), nullptr)));
    UnloadBundle(cached, true);

    // An empty download gives no bundle.
    LogRecorder log;
    Obj empty = NewScriptHandler();
    CreateHandler(empty, "https://host/files/empty.bundle", 0);
    Download(NativeHandler(empty), {});
    EXPECT_EQ(nullptr, HandlerBundle(empty));
    EXPECT_EQ(kDownloadHandlerAssetBundleFailed, NativeHandler(empty).GetState());
}

TEST_F(AssetBundleBindingsTest, ScriptDownloadHandlerCallsRefuseMissingHandlers)
{
    EXPECT_EQ("ArgumentNullException", Raised([] { HandlerBundle(nullptr); }).substr(0, 21));
    EXPECT_EQ("ArgumentNullException", Raised([] { HandlerBundle(NewScriptHandler()); }).substr(0, 21));
    EXPECT_EQ("ArgumentNullException", Raised([] { CreateHandler(nullptr, "https://host/x.bundle", 0); }).substr(0, 21));
    // An object that is no download handler is not taken for one.
    EXPECT_EQ("ArgumentNullException", Raised([] { CreateHandler(Text("not a handler"), "https://host/x.bundle", 0); }).substr(0, 21));
}

namespace
{
// A script class of its own for the test assets' native class, so that a type exists that they
// match and script components do not.
class PreloadDataScript : public DavorEngine::Object
{
};
} // namespace

TEST_F(AssetBundleBindingsTest, ScriptComponentsAreCollectedForAnyScriptTypeAndDroppedWhenTheirClassDoesNotMatch)
{
    ScriptRuntime::ClassBuilder<PreloadDataScript>(DavorEngine::kMonoScriptClassesAssembly, "DavorEngine", "PreloadData")
        .Base<DavorEngine::Object>()
        .Register();
    RebuildNativeTypeTables();
    ScriptingClassPtr preloadClass = EngineClass(DavorEngine::kMonoScriptClassesAssembly, "PreloadData");
    ASSERT_NE(nullptr, preloadClass);

    BundleSpec spec;
    spec.assets = {{"assets/a/mono.asset", "mono", true}, {"assets/things/alpha.asset", "alpha"}};
    Obj wrapper = LoadBundle("mixed.bundle", spec);
    ASSERT_NE(nullptr, wrapper);
    AssetBundle& bundle = *static_cast<AssetBundle*>(GetCachedPtrFromScriptingWrapper(wrapper));

    struct Case
    {
        ScriptingClassPtr type;
        bool firstOnly;
        size_t candidates;
    } cases[] = {
        // The script component comes first; admitted only for its unknown script class, it does
        // not end a first-only walk.
        {preloadClass, true, 2},
        {m_BundleClass, true, 1},
        // Its engine class derives from Object: a match by class, which ends the walk.
        {m_ObjectClass, true, 1},
        {m_ObjectClass, false, 2},
    };
    for (const Case& c : cases)
    {
        dynamic_array<InstanceID> objects(kMemTempAlloc);
        dynamic_array<InstanceID> candidates(kMemTempAlloc);
        CollectAssetsFromBundle(bundle, bundle.GetAllAssets(), AssetTypeFilter::ForScriptClass(c.type), c.firstOnly, objects, candidates);
        EXPECT_EQ(c.candidates, candidates.size()) << ScriptingClassGetName(c.type) << " " << c.firstOnly;
    }
    // A native type filter takes stored classes as they are.
    dynamic_array<InstanceID> objects(kMemTempAlloc);
    dynamic_array<InstanceID> candidates(kMemTempAlloc);
    CollectAssetsFromBundle(bundle, bundle.GetAllAssets(), AssetTypeFilter(PreloadData::GetTypeStatic()), true, objects, candidates);
    EXPECT_EQ(1u, candidates.size());

    // Loaded, the component has no script object of the class asked for: it is dropped, and the
    // asset behind it is the answer.
    EXPECT_EQ(nullptr, LoadAsset(wrapper, Text("mono"), TypeOf(m_BundleClass)));
    EXPECT_EQ(nullptr, LoadAsset(wrapper, Text("mono"), TypeOf(preloadClass)));
    Obj alpha = LoadAsset(wrapper, Text("alpha"), TypeOf(preloadClass));
    EXPECT_EQ("alpha", NameOf(alpha));
    EXPECT_EQ(preloadClass, ScriptingObjectGetClass(alpha));
    Obj all = LoadAssetWithSubAssets(wrapper, Text(""), TypeOf(preloadClass));
    ASSERT_EQ(1, ScriptingArrayLength(all));
    EXPECT_EQ(alpha, ScriptingArrayGetRef(all, 0));
    EXPECT_EQ(alpha, GetAsset(LoadAssetAsync(wrapper, Text(""), TypeOf(preloadClass))));
    UnloadBundle(wrapper, true);
}
