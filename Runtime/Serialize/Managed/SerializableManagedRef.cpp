#include "Runtime/Serialize/Managed/SerializableManagedRef.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/ClassIDRenameTable.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Utilities/Format.h"

namespace
{
core::string JoinClassName(const char* classNamespace, const char* className)
{
    core::string name;
    if (classNamespace != nullptr && classNamespace[0] != '\0')
    {
        name = classNamespace;
        name += ".";
    }
    if (className != nullptr)
        name += className;
    return name;
}
} // namespace

SerializableManagedRef::~SerializableManagedRef()
{
    ReleaseScriptCache();
}

core::string SerializableManagedRef::GetName(const Object*) const
{
    return GetScriptFullClassName();
}

bool SerializableManagedRef::PrepareForDestroy(Object&)
{
    return true;
}

void SerializableManagedRef::Release(Object& host)
{
    if (IsValid(host))
        SetInstance(host, nullptr);
    SetScriptCache(nullptr);
}

void SerializableManagedRef::ReleaseScriptCache()
{
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    if (cache != nullptr)
        cache->Release();
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    RebuildInstance(host, klass, existingInstance, m_Script.Get());
}

void SerializableManagedRef::OnScriptUnchanged(Object&)
{
}

bool SerializableManagedRef::CanUseScript(Object&, InstanceID) const
{
    return true;
}

bool SerializableManagedRef::CanInstantiate(MonoScript* script, ScriptingClassPtr klass) const
{
    const int32_t kind =
        script != nullptr && script->GetScriptCache() != nullptr ? script->GetScriptCache()->scriptType : -1;
    if (kind == kScriptTypeClassIsAbstract)
    {
        ErrorString(FormatString("Can not create instance of abstract class '%s'.", GetClassFullName(klass).c_str()));
        return false;
    }
    if (kind == kScriptTypeNotInherited || kind >= 0)
        return true;
    ErrorString(FormatString("Incompatible class %s : can't be instantiated.", GetClassFullName(klass).c_str()));
    return false;
}

bool SerializableManagedRef::IsValidClassKind(const Object&, int32_t kind) const
{
    return kind == kScriptTypeNotInherited || kind >= 0;
}

void SerializableManagedRef::SetScriptCache(MonoScriptCache* cache)
{
    if (cache == m_ScriptCache)
        return;
    if (cache != nullptr)
        cache->Retain();
    ReleaseScriptCache();
    m_ScriptCache = cache;
}

void SerializableManagedRef::SetScript(Object& host, InstanceID script, ScriptingObjectPtr existingInstance)
{
    if (script == m_Script.GetInstanceID())
    {
        OnScriptUnchanged(host);
        return;
    }
    m_Script.SetInstanceID(CanUseScript(host, script) ? script : kInstanceIDNone);
    MonoScript* resolved = m_Script.Get();
    RebuildInstance(host, resolved != nullptr ? resolved->GetClass() : nullptr, existingInstance);
}

void SerializableManagedRef::SetScriptClass(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    if (klass == nullptr)
    {
        OnScriptUnchanged(host);
        return;
    }
    if (MonoScript* script = FindScriptForClass(klass))
    {
        SetScript(host, script->GetInstanceID(), existingInstance);
        return;
    }
    RebuildInstance(host, klass, existingInstance);
}

void SerializableManagedRef::CopyScriptFrom(Object& host, const SerializableManagedRef& other)
{
    if (other.GetScriptID() != kInstanceIDNone)
        SetScript(host, other.GetScriptID(), nullptr);
    else
        SetScriptClass(host, other.GetScriptCacheClass(), nullptr);
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance,
                                             MonoScript* script)
{
    Release(host);
    if (m_ScriptCache == nullptr)
    {
        ScriptingClassPtr cacheClass = script != nullptr ? script->GetClass() : klass;
        const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
        SetScriptCache(GetOrBuildScriptCache(cacheClass, &host, order));
    }
    if (!IsValidClassKind(host, GetScriptKind()))
    {
        if (IsWorldPlaying())
            WarningStringObjectID(GetClassError(), host.GetInstanceID());
        return;
    }
    ScriptingClassPtr cacheClass = GetScriptCacheClass();
    if (cacheClass == nullptr)
        return;
    if (existingInstance != nullptr)
    {
        BindScriptingWrapper(existingInstance, &host);
        return;
    }
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr instance = ScriptingObjectNewBoundWithDefaultConstructor(cacheClass, &host, &exception);
    if (exception != nullptr)
        LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(exception), host.GetInstanceID(), nullptr, true);
    if (instance == nullptr && IsWorldPlaying())
        WarningStringObjectID(
            FormatString("The script '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
            host.GetInstanceID());
}

MonoScript* SerializableManagedRef::FindScriptForClass(ScriptingClassPtr klass) const
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<MonoScript>& entry : manager->GetScripts())
    {
        MonoScript* script = entry.Get();
        if (script == nullptr || script->GetScriptCache() == nullptr || script->GetScriptCache()->klass != klass)
            continue;
        return CanInstantiate(script, klass) ? script : nullptr;
    }
    return nullptr;
}

MonoScript* SerializableManagedRef::GetLoadedScript() const
{
    Object* object = Object::FindRegisteredObject(m_Script.GetInstanceID());
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

core::string SerializableManagedRef::GetScriptFullClassName() const
{
    if (MonoScript* script = GetLoadedScript())
        return JoinClassName(script->GetNameSpace(), script->GetScriptClassName());
    return GetClassFullName(GetScriptCacheClass());
}

core::string SerializableManagedRef::GetScriptClassName() const
{
    if (MonoScript* script = GetLoadedScript())
        return core::string(script->GetScriptClassName());
    if (ScriptingClassPtr klass = GetScriptCacheClass())
        return core::string(GetScriptingClassName(klass));
    return core::string();
}

core::string SerializableManagedRef::GetClassFullName(ScriptingClassPtr klass)
{
    return klass != nullptr ? JoinClassName(GetScriptingClassNamespace(klass), GetScriptingClassName(klass))
                            : core::string();
}

ScriptingClassPtr SerializableManagedRef::GetScriptCacheClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t SerializableManagedRef::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

int32_t SerializableManagedRef::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : -1;
}

ScriptingMethodPtr SerializableManagedRef::FindMethod(const Object& host, const char* name) const
{
    if (IsNull(host))
        return nullptr;
    return FindScriptingMethodInClassOrBases(GetScriptCacheClass(), name, 0);
}

template <class TransferFunction>
void SerializableManagedRef::TransferImpl(Object& host, TransferFunction& transfer, bool header)
{
    if (header)
    {
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        if (transfer.IsReading() || (transfer.IsRemapPPtrTransfer() && transfer.IsWriteBack()))
            SetScript(host, script.GetInstanceID(), nullptr);
        return;
    }
    if (!IsValid(host))
        return;
    TransferManagedFields(transfer, GetInstance(host), GetScriptCacheClass(), &m_ScriptCache->fieldCommands);
}

void SerializableManagedRef::Transfer(Object& host, BinaryWriteTransfer& transfer, bool header)
{
    TransferImpl(host, transfer, header);
}

void SerializableManagedRef::Transfer(Object& host, BinaryReadTransfer& transfer, bool header)
{
    TransferImpl(host, transfer, header);
}

void SerializableManagedRef::Transfer(Object& host, ConvertingReadTransfer& transfer, bool header)
{
    TransferImpl(host, transfer, header);
}

void SerializableManagedRef::Transfer(Object& host, TypeTreeBuildTransfer& transfer, bool header)
{
    TransferImpl(host, transfer, header);
}

void SerializableManagedRef::Transfer(Object& host, InstanceIDRemapTransfer& transfer, bool header)
{
    TransferImpl(host, transfer, header);
}

ScriptingObjectPtr ObjectStoredSerializableManagedRef::GetInstance(const Object& host) const
{
    const ScriptingGCHandle& handle = host.GetCachedScriptingObjectHandle();
    return handle.m_Kind == ScriptingGCHandle::kKindDirect ? handle.m_Object : host.GetCachedScriptingObject();
}

void ObjectStoredSerializableManagedRef::SetInstance(Object& host, ScriptingObjectPtr instance)
{
    host.SetCachedScriptingObject(instance);
}

IManagedObjectHost* GetManagedObjectHost(Object* object)
{
    if (object == nullptr)
        return nullptr;
    for (const TypeRecord* type = object->GetTypeRecord(); type != nullptr; type = type->base)
        if (const void* value = type->FindAttributeValue(ManagedObjectHostAttribute))
        {
            ManagedObjectHostAccessor accessor = *static_cast<const ManagedObjectHostAccessor*>(value);
            return accessor != nullptr ? accessor(*object) : nullptr;
        }
    return nullptr;
}

SerializableManagedRef* GetManagedReference(Object* object)
{
    IManagedObjectHost* host = GetManagedObjectHost(object);
    return host != nullptr ? host->GetManagedReference() : nullptr;
}
