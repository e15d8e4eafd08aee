#include "Runtime/Mono/ManagedMonoBehaviourRef.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Utilities/Format.h"

namespace
{
bool IsInstantiableKind(int32_t kind)
{
    return kind == 0 || kind == 1 || kind == 2;
}

// Kinds 1 and 2 are the scripts that live without a game object.
bool IsAssetKind(int32_t kind)
{
    return kind == 1 || kind == 2;
}

int32_t KindOfScript(const MonoScript* script)
{
    return script != nullptr && script->GetScriptCache() != nullptr ? script->GetScriptCache()->scriptType : -1;
}
} // namespace

core::string ManagedMonoBehaviourRef::GetName(const Object* host) const
{
    return core::string(host != nullptr ? host->GetName() : "(null)");
}

bool ManagedMonoBehaviourRef::PrepareForDestroy(Object& host)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(host);
    if (IsNull(host))
        return true;
    const MonoScriptCache* cache = GetScriptCache();
    if (cache == nullptr)
        return behaviour.IsInstanceAlive();
    const bool runs = cache->isStateMachine == 0 ? IsAssetKind(cache->scriptType)
                                                 : (cache->sharedBetweenAnimators != 0 || !host.IsPersistent());
    if (runs)
    {
        behaviour.CallMethodSlot(kScriptSlotOnDisable);
        if (behaviour.IsInstanceAlive())
            behaviour.CallMethodSlot(kScriptSlotOnDisableInternal);
    }
    return behaviour.IsInstanceAlive();
}

void ManagedMonoBehaviourRef::RebuildInstance(Object& host, ScriptingClassPtr klass,
                                              ScriptingObjectPtr existingInstance)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(host);
    // The update lists hold the behaviour under its script's methods and order: leave them while
    // the script changes.
    const bool added = behaviour.IsAddedToManager();
    if (added)
        behaviour.LeaveUpdateLists();
    SerializableManagedRef::RebuildInstance(host, klass, existingInstance);
    if (added)
        behaviour.JoinUpdateLists();
}

void ManagedMonoBehaviourRef::OnScriptUnchanged(Object& host)
{
    if (IsWorldPlaying())
        static_cast<MonoBehaviour&>(host).ReportMissingScript();
}

core::string ManagedMonoBehaviourRef::GetClassError() const
{
    core::string message;
    FormatScriptErrorMessage(GetScriptKind(), GetScriptFullClassName().c_str(), message);
    return message;
}

bool ManagedMonoBehaviourRef::CanUseScript(Object& host, InstanceID script) const
{
    MonoScript* resolved = PPtr<MonoScript>::FromInstanceID(script).Get();
    if (resolved == nullptr)
        return true;
    const int32_t kind = KindOfScript(resolved);
    if (static_cast<const MonoBehaviour&>(host).GetGameObjectPtr() != nullptr)
        return !IsAssetKind(kind);
    if (GetScriptID() == kInstanceIDNone)
        return true;
    if (IsAssetKind(GetScriptKind()))
        return kind != 0;
    return !IsAssetKind(kind);
}

bool ManagedMonoBehaviourRef::CanInstantiate(MonoScript* script, ScriptingClassPtr klass) const
{
    const int32_t kind = KindOfScript(script);
    if (kind == kScriptTypeClassIsAbstract)
    {
        ErrorString(FormatString("Can not create instance of abstract class '%s'.", GetClassFullName(klass).c_str()));
        return false;
    }
    if (IsInstantiableKind(kind))
        return true;
    ErrorString(
        FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                     GetClassFullName(klass).c_str()));
    return false;
}

bool ManagedMonoBehaviourRef::IsValidClassKind(const Object&, int32_t kind) const
{
    return IsInstantiableKind(kind);
}

void ManagedMonoBehaviourRef::SetScriptCache(MonoScriptCache* cache)
{
    SerializableManagedRef::SetScriptCache(cache);
    m_Methods = cache != nullptr && !cache->methods.empty() ? cache->methods.data() : nullptr;
    m_MethodCount = cache != nullptr ? cache->methods.size() : 0;
}
