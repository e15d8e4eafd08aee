#include "Modules/AssetBundle/AssetBundleBindings.h"

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/AssetBundle/AssetBundleLoadAssetOperation.h"
#include "Modules/AssetBundle/AssetBundleLoadFromAsyncOperation.h"
#include "Modules/AssetBundle/AssetBundleUtility.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"

namespace DavorEngine
{
void RegisterAssetBundleScriptClasses()
{
    using ScriptRuntime::ClassBuilder;
    if (ScriptRuntime::ClassOf<AssetBundle>() != nullptr)
        return;
    RegisterMonoScriptClasses();
    constexpr const char* kImage = kAssetBundleScriptClassesAssembly;
    ClassBuilder<AssetBundle>(kImage, "DavorEngine", "AssetBundle").Base<Object>().Register();
    ClassBuilder<AssetBundleCreateRequest>(kImage, "DavorEngine", "AssetBundleCreateRequest").Base<AsyncOperation>().PointerFree().Register();
    ClassBuilder<AssetBundleRequest>(kImage, "DavorEngine", "AssetBundleRequest").Base<AsyncOperation>().PointerFree().Register();
    ClassBuilder<AssetBundleRecompressOperation>(kImage, "DavorEngine", "AssetBundleRecompressOperation")
        .Base<AsyncOperation>()
        .PointerFree()
        .Register();
}
} // namespace DavorEngine

namespace
{
DavorEngine::AsyncOperation* AsScriptOperation(ScriptingObjectPtr object)
{
    return static_cast<DavorEngine::AsyncOperation*>(reinterpret_cast<ScriptRuntime::Object*>(object));
}

void DestroyOperationOnMainThread(void* operation)
{
    AsyncOperation::InternalDestroy(static_cast<AsyncOperation*>(operation));
}

// The request object when it is of the class and bound; else null.
AsyncOperation* BoundOperation(ScriptingObjectPtr self, ScriptingClassPtr klass)
{
    if (self == nullptr || klass == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(self), klass))
        return nullptr;
    return GetAsyncOperationFromScriptObject(self);
}

// The bundle behind the script object, or the exception for a null, destroyed or streamed-scene one.
AssetBundle* BundleOf(ScriptingObjectPtr self, bool assetCall, ScriptingExceptionPtr& exception)
{
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr || !object->Is<AssetBundle>())
    {
        exception = CreateNullReferenceException();
        return nullptr;
    }
    AssetBundle* bundle = static_cast<AssetBundle*>(object);
    if (assetCall && bundle->m_IsStreamedSceneAssetBundle)
    {
        exception = CreateInvalidOperationException("This method cannot be used on a streamed scene AssetBundle.");
        return nullptr;
    }
    return bundle;
}

AssetTypeFilter FilterOf(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    return klass != nullptr ? AssetTypeFilter::ForScriptClass(klass) : AssetTypeFilter(nullptr);
}

ScriptingClassPtr EngineObjectClass()
{
    ScriptingClassPtr klass = GetMonoClassRecord().engineObject;
    return klass != nullptr ? klass : FindEngineObjectScriptingClass();
}
} // namespace

ScriptingObjectPtr CreateScriptAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    AsScriptOperation(object)->m_Ptr = reinterpret_cast<intptr_t>(operation);
    operation->SetManagedObject(object);
    // The finalizer runs on its own thread; operations are released where they are used.
    ScriptRuntime::RegisterFinalizer(reinterpret_cast<ScriptRuntime::Object*>(object), [](ScriptRuntime::Object* dead) {
        auto* request = static_cast<DavorEngine::AsyncOperation*>(dead);
        void* native = reinterpret_cast<void*>(request->m_Ptr);
        request->m_Ptr = 0;
        if (native != nullptr)
            ScriptRuntime::PostToMainThread(&DestroyOperationOnMainThread, native);
    });
    return object;
}

AsyncOperation* GetAsyncOperationFromScriptObject(ScriptingObjectPtr object)
{
    return object != nullptr ? reinterpret_cast<AsyncOperation*>(AsScriptOperation(object)->m_Ptr) : nullptr;
}

namespace AssetBundleBindings
{
ScriptingObjectPtr LoadFromFileAsync_Internal(ScriptingObjectPtr path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileAsyncOperation* operation = nullptr;
    {
        const core::string text = ScriptingStringToCoreString(path);
        operation = LoadAssetBundleFromFileAsync(text.c_str(), crc, offset);
    }
    const AssetBundleScriptingClasses* classes = GetAssetBundleScriptingClasses();
    return CreateScriptAsyncOperation(classes != nullptr ? classes->AssetBundleCreateRequest : nullptr, operation);
}

ScriptingObjectPtr LoadFromMemory_Internal(ScriptingObjectPtr bytes, uint32_t crc)
{
    const int32_t length = ScriptingArrayLength(bytes);
    if (length <= 0)
        return nullptr;
    AssetBundle* bundle = LoadAssetBundleFromMemory(ScriptingArrayElementAddress(bytes, 0, 1), static_cast<size_t>(length), crc);
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

ScriptingObjectPtr LoadAsset_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        AssetBundle* bundle = BundleOf(self, true, exception);
        if (bundle != nullptr)
        {
            const core::string assetName = ScriptingStringToCoreString(name);
            Object* asset = LoadAssetFromBundle(*bundle, assetName, FilterOf(type));
            result = asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr;
        }
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}

ScriptingObjectPtr LoadAssetAsync_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type)
{
    ScriptingExceptionPtr exception = nullptr;
    AssetBundleLoadAssetOperation* operation = nullptr;
    {
        AssetBundle* bundle = BundleOf(self, true, exception);
        if (bundle != nullptr)
        {
            const core::string assetName = ScriptingStringToCoreString(name);
            operation = LoadAssetAsyncFromBundle(bundle->GetInstanceID(), assetName, FilterOf(type), false);
        }
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    const AssetBundleScriptingClasses* classes = GetAssetBundleScriptingClasses();
    return CreateScriptAsyncOperation(classes != nullptr ? classes->AssetBundleRequest : nullptr, operation);
}

ScriptingObjectPtr LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr type)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        AssetBundle* bundle = BundleOf(self, true, exception);
        if (bundle != nullptr)
        {
            const core::string assetName = ScriptingStringToCoreString(name);
            dynamic_array<Object*> objects(kMemTempAlloc);
            LoadAssetWithSubAssetsFromBundle(*bundle, assetName, FilterOf(type), objects);
            result = ScriptingArrayNew(EngineObjectClass(), sizeof(ScriptingObjectPtr), static_cast<int32_t>(objects.size()));
            for (size_t i = 0; i < objects.size(); ++i)
                ScriptingArraySetRef(result, static_cast<int32_t>(i), GetOrCreateScriptingWrapper(objects[i]));
        }
    }
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return result;
}

void Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects)
{
    ScriptingExceptionPtr exception = nullptr;
    AssetBundle* bundle = BundleOf(self, false, exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    UnloadAssetBundle(bundle, unloadAllLoadedObjects, true);
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    const AssetBundleScriptingClasses* classes = GetAssetBundleScriptingClasses();
    AsyncOperation* operation = BoundOperation(self, classes != nullptr ? classes->AssetBundleCreateRequest : nullptr);
    if (operation == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("_davor_self"));
    AssetBundle* bundle = static_cast<AssetBundleLoadFromAsyncOperation*>(operation)->WaitForAssetBundle();
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self)
{
    const AssetBundleScriptingClasses* classes = GetAssetBundleScriptingClasses();
    AsyncOperation* operation = BoundOperation(self, classes != nullptr ? classes->AssetBundleRequest : nullptr);
    if (operation == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("_davor_self"));
    Object* asset = static_cast<AssetBundleLoadAssetOperation*>(operation)->GetAsset();
    return asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr;
}
} // namespace AssetBundleBindings
