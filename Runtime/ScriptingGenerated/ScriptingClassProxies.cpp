#include "Runtime/ScriptingGenerated/ScriptingClassProxies.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
ScriptingClassProxyRegistry* s_Registry = nullptr;

constexpr size_t kReservedProxyEntries = 128;

void CreateScriptingClassProxyRegistry(void*)
{
    s_Registry = DAVOR_NEW(ScriptingClassProxyRegistry, kMemScriptingNativeRuntime)();
    s_Registry->entries.set_memory_label(kMemDynamicArray);
    s_Registry->entries.reserve(kReservedProxyEntries);
}

void DestroyScriptingClassProxyRegistry(void*)
{
    DAVOR_DELETE(s_Registry, kMemScriptingNativeRuntime);
    s_Registry = nullptr;
}

// Before every proxy's registrar.
StaticInitRegistration s_RegistryNode(&CreateScriptingClassProxyRegistry, &DestroyScriptingClassProxyRegistry, -1);

ScriptingFieldAccessor kFields_DavorEngine_Object[] = {{-1, "CachedPtr", nullptr}};
ScriptingFieldAccessor kFields_DavorEngine_GUIContent[] = {{-1, "Text", nullptr}, {-1, "Image", nullptr}, {-1, "Tooltip", nullptr}};

template <size_t N>
constexpr uint32_t FieldCount(ScriptingFieldAccessor (&)[N])
{
    return static_cast<uint32_t>(N);
}
constexpr uint32_t FieldCount(std::nullptr_t)
{
    return 0;
}
} // namespace

namespace Scripting
{
#define DAVOR_SCRIPTING_PROXY(Id, RegistrationName, Assembly, Namespace, Name, ElementSize, Fields) \
    ScriptingClassProxy Id##Proxy = {nullptr, ScriptingGCHandle(), Fields, FieldCount(Fields), RegistrationName, Assembly, Namespace, Name, ElementSize};
#include "Runtime/ScriptingGenerated/CoreModuleProxyList.h"
#include "Runtime/ScriptingGenerated/FeatureModuleProxyList.h"
#undef DAVOR_SCRIPTING_PROXY
} // namespace Scripting

namespace
{
#define DAVOR_SCRIPTING_PROXY(Id, RegistrationName, Assembly, Namespace, Name, ElementSize, Fields)         \
    void Initialize_##Id() { InitializeScriptingClassProxy(Scripting::Id##Proxy); }                          \
    void Cleanup_##Id() { CleanupScriptingClassProxy(Scripting::Id##Proxy); }
#include "Runtime/ScriptingGenerated/CoreModuleProxyList.h"
#include "Runtime/ScriptingGenerated/FeatureModuleProxyList.h"
#undef DAVOR_SCRIPTING_PROXY

// One registrar per list, each entering its proxies in list order.
void RegisterCoreModuleProxies(void*)
{
#define DAVOR_SCRIPTING_PROXY(Id, RegistrationName, Assembly, Namespace, Name, ElementSize, Fields) \
    RegisterScriptingClassProxy(GetScriptingClassProxyRegistry(), RegistrationName, &Initialize_##Id, &Cleanup_##Id);
#include "Runtime/ScriptingGenerated/CoreModuleProxyList.h"
#undef DAVOR_SCRIPTING_PROXY
}

void RegisterFeatureModuleProxies(void*)
{
#define DAVOR_SCRIPTING_PROXY(Id, RegistrationName, Assembly, Namespace, Name, ElementSize, Fields) \
    RegisterScriptingClassProxy(GetScriptingClassProxyRegistry(), RegistrationName, &Initialize_##Id, &Cleanup_##Id);
#include "Runtime/ScriptingGenerated/FeatureModuleProxyList.h"
#undef DAVOR_SCRIPTING_PROXY
}

StaticInitRegistration s_CoreProxiesNode(&RegisterCoreModuleProxies, nullptr, 0);
StaticInitRegistration s_FeatureProxiesNode(&RegisterFeatureModuleProxies, nullptr, 0);
} // namespace

ScriptingClassProxyRegistry* GetScriptingClassProxyRegistry()
{
    return s_Registry;
}

void RegisterScriptingClassProxy(ScriptingClassProxyRegistry* registry, const char* name,
                                 ScriptingClassProxyCallback initialize, ScriptingClassProxyCallback cleanup)
{
    if (registry != nullptr)
        registry->entries.push_back({name, initialize, cleanup});
}

void InitializeAllScriptingClassProxies(ScriptingClassProxyRegistry* registry)
{
    if (registry == nullptr)
        return;
    for (const ScriptingClassProxyEntry& entry : registry->entries)
    {
        if (entry.initialize != nullptr)
            entry.initialize();
    }
}

void CleanupAllScriptingClassProxies(ScriptingClassProxyRegistry* registry)
{
    if (registry == nullptr)
        return;
    for (const ScriptingClassProxyEntry& entry : registry->entries)
    {
        if (entry.cleanup != nullptr)
            entry.cleanup();
    }
}

void InitializeScriptingClassProxy(ScriptingClassProxy& proxy)
{
    // A proxy filled by an earlier load lets go of its array first.
    proxy.emptyArray.Release();
    proxy.klass = FindScriptingClass(proxy.assembly, proxy.classNamespace, proxy.className);
    if (proxy.klass == nullptr)
        return;
    proxy.emptyArray.AcquireStrong(ScriptingArrayNew(proxy.klass, static_cast<size_t>(proxy.elementSize), 0));
    auto* klass = reinterpret_cast<ScriptRuntime::ScriptClass*>(proxy.klass);
    for (uint32_t i = 0; i < proxy.fieldCount; ++i)
    {
        ScriptingFieldAccessor& accessor = proxy.fields[i];
        core::string fullName("m_", kMemTempAlloc);
        fullName += accessor.shortName;
        const ScriptRuntime::ScriptField* field = ScriptRuntime::FindField(klass, fullName.c_str());
        accessor.field = field;
        accessor.offset = field != nullptr ? static_cast<int32_t>(field->offset) : -1;
    }
}

void CleanupScriptingClassProxy(ScriptingClassProxy& proxy)
{
    proxy.klass = nullptr;
    proxy.emptyArray.Release();
    for (uint32_t i = 0; i < proxy.fieldCount; ++i)
    {
        proxy.fields[i].field = nullptr;
        proxy.fields[i].offset = -1;
    }
}
