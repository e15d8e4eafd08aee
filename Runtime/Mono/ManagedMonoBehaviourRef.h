// The script reference a MonoBehaviour embeds: the behaviour's script, its class cache and a
// copy of the cache's method table that the behaviour reads when it calls its script callbacks.
// Adds the behaviour's rules on which scripts and class kinds it takes and what it runs before
// the behaviour is destroyed.
#pragma once

#include <cstddef>

#include "Runtime/Serialize/Managed/SerializableManagedRef.h"

class ManagedMonoBehaviourRef : public ObjectStoredSerializableManagedRef
{
public:
    using SerializableManagedRef::RebuildInstance;

    core::string GetName(const Object* host) const override;
    bool PrepareForDestroy(Object& host) override;
    void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance) override;
    void OnScriptUnchanged(Object& host) override;
    core::string GetClassError() const override;
    bool CanUseScript(Object& host, InstanceID script) const override;
    bool CanInstantiate(MonoScript* script, ScriptingClassPtr klass) const override;
    bool IsValidClassKind(const Object& host, int32_t kind) const override;
    void SetScriptCache(MonoScriptCache* cache) override;

    ScriptingMethodPtr GetMethod(int32_t slot) const
    {
        return m_Methods != nullptr && slot >= 0 && static_cast<size_t>(slot) < m_MethodCount ? m_Methods[slot]
                                                                                              : nullptr;
    }

private:
    const ScriptingMethodPtr* m_Methods = nullptr;
    size_t m_MethodCount = 0;
};
