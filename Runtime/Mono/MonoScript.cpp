#include "Runtime/Mono/MonoScript.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Serialize/ObjectTransfers.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(MonoScript, kMonoScriptClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(MonoScript)

MonoScript::MonoScript(MemLabelId label, CreationMode mode)
    : TextAsset(label, mode)
    , m_ExecutionOrder(0)
    , m_ScriptCache(nullptr)
    , m_ClassName(kMemString)
    , m_Namespace(kMemString)
    , m_AssemblyName(kMemString)
{
}

MonoScript::~MonoScript()
{
    ReleaseCache();
}

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoScript::AwakeAfterLoad(AwakeMode mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::AwakeAfterLoadThreaded()
{
    Rebuild();
}

void MonoScript::CleanupBeforeDelete()
{
    ReleaseCache();
    TextAsset::CleanupBeforeDelete();
}

void MonoScript::SetClassIdentity(const char* className, const char* classNamespace, const char* assemblyName)
{
    m_ClassName.assign(className != nullptr ? className : "");
    m_Namespace.assign(classNamespace != nullptr ? classNamespace : "");
    m_AssemblyName.assign(assemblyName != nullptr ? assemblyName : "");
}

void MonoScript::Init(ScriptingClassPtr klass)
{
    const auto* scriptClass = reinterpret_cast<const ScriptRuntime::ScriptClass*>(klass);
    m_PropertiesHash = Hash128();
    SetText("", 0);
    if (scriptClass == nullptr)
    {
        SetClassIdentity("", "", "");
        return;
    }
    core::string name(scriptClass->name, kMemTempAlloc);
    const ScriptRuntime::ScriptClass* outermost = scriptClass;
    while (outermost->declaringClass != nullptr)
    {
        outermost = outermost->declaringClass;
        name = core::string(outermost->name, kMemTempAlloc) + "/" + name;
    }
    SetClassIdentity(name.c_str(), outermost->nameSpace, scriptClass->image);
}

void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || !manager->HasAssemblyImages())
        return;
    ScriptingClassPtr klass = manager->FindClassInAssemblies(m_AssemblyName.c_str(), m_Namespace.c_str(), GetScriptClassName());
    ReleaseCache();
    MonoScriptCache* cache = GetOrBuildScriptCache(klass, this, m_ExecutionOrder);
    cache->Retain();
    m_ScriptCache = cache;
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return core::string(m_ClassName.c_str());
    return m_Namespace + "." + m_ClassName;
}
