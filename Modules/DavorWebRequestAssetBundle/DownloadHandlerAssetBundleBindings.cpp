#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundleBindings.h"

#include "Modules/AssetBundle/AssetBundle.h"
#include "Modules/DavorWebRequestAssetBundle/DownloadHandlerAssetBundle.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Hash128.h"

namespace DavorEngine::Networking
{
void RegisterDownloadHandlerAssetBundleScriptClasses()
{
    using ScriptRuntime::ClassBuilder;
    if (ScriptRuntime::ClassOf<DownloadHandlerAssetBundle>() != nullptr)
        return;
    if (ScriptRuntime::ClassOf<DownloadHandler>() == nullptr)
        ClassBuilder<DownloadHandler>("DavorEngine.DavorWebRequestModule.dll", "DavorEngine.Networking", "DownloadHandler")
            .Base<ScriptRuntime::Object>()
            .PointerFree()
            .Register();
    ClassBuilder<DownloadHandlerAssetBundle>("DavorEngine.DavorWebRequestAssetBundleModule.dll", "DavorEngine.Networking", "DownloadHandlerAssetBundle")
        .Base<DownloadHandler>()
        .PointerFree()
        .Register();
}
} // namespace DavorEngine::Networking

namespace
{
using ScriptHandler = DavorEngine::Networking::DownloadHandler;

ScriptHandler* AsScriptHandler(ScriptingObjectPtr object)
{
    return static_cast<ScriptHandler*>(reinterpret_cast<ScriptRuntime::Object*>(object));
}

void DeleteHandlerOnMainThread(void* handler)
{
    DAVOR_DELETE(static_cast<DownloadHandlerAssetBundle*>(handler), kMemWebRequest);
}

bool IsScriptHandler(ScriptingObjectPtr object)
{
    ScriptRuntime::ScriptClass* klass = ScriptRuntime::ClassOf<DavorEngine::Networking::DownloadHandlerAssetBundle>();
    return object != nullptr && klass != nullptr &&
           ScriptRuntime::IsSubclassOf(reinterpret_cast<ScriptRuntime::Object*>(object)->GetClass(), klass, false);
}

intptr_t Bind(ScriptingObjectPtr obj, DownloadHandlerAssetBundle* handler)
{
    ScriptHandler* script = AsScriptHandler(obj);
    script->m_Ptr = reinterpret_cast<intptr_t>(handler);
    ScriptRuntime::RegisterFinalizer(script, [](ScriptRuntime::Object* dead) {
        auto* request = static_cast<ScriptHandler*>(dead);
        void* native = reinterpret_cast<void*>(request->m_Ptr);
        request->m_Ptr = 0;
        if (native != nullptr)
            ScriptRuntime::PostToMainThread(&DeleteHandlerOnMainThread, native);
    });
    return script->m_Ptr;
}
} // namespace

namespace DownloadHandlerAssetBundleBindings
{
intptr_t Create(ScriptingObjectPtr obj, ScriptingObjectPtr url, uint32_t crc)
{
    if (!IsScriptHandler(obj))
        ScriptingRaiseException(CreateArgumentNullException("obj"));
    DownloadHandlerAssetBundle* handler = nullptr;
    {
        const core::string urlText = ScriptingStringToCoreString(url);
        handler = DAVOR_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(urlText.c_str(), crc);
    }
    return Bind(obj, handler);
}

intptr_t CreateCached_Injected(ScriptingObjectPtr obj, ScriptingObjectPtr url, ScriptingObjectPtr name, const Hash128* hash, uint32_t crc)
{
    if (!IsScriptHandler(obj))
        ScriptingRaiseException(CreateArgumentNullException("obj"));
    DownloadHandlerAssetBundle* handler = nullptr;
    {
        const core::string urlText = ScriptingStringToCoreString(url);
        const core::string nameText = ScriptingStringToCoreString(name);
        handler = DAVOR_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(urlText.c_str(), nameText.c_str(), hash != nullptr ? *hash : Hash128(), crc);
    }
    return Bind(obj, handler);
}

ScriptingObjectPtr get_assetBundle(ScriptingObjectPtr self)
{
    if (!IsScriptHandler(self) || AsScriptHandler(self)->m_Ptr == 0)
        ScriptingRaiseException(CreateArgumentNullException("_davor_self"));
    AssetBundle* bundle = reinterpret_cast<DownloadHandlerAssetBundle*>(AsScriptHandler(self)->m_Ptr)->GetAssetBundle();
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}
} // namespace DownloadHandlerAssetBundleBindings
