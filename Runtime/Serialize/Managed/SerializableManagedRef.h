// The link of an engine object (its host) to the script asset naming its script class, the
// class's shared script cache and the script instance whose fields are stored with the host.
// Assigning a script, (re)creating the instance, the class checks and the reference's part in
// the host's transfers live here; derived references decide where the instance is kept.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class MonoScript;
struct MonoScriptCache;
class BinaryReadTransfer;
class BinaryWriteTransfer;
class ConvertingReadTransfer;
class TypeTreeBuildTransfer;
class InstanceIDRemapTransfer;

class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;
    // The owner calls Release (host) first; this only drops a cache reference still held.
    virtual ~SerializableManagedRef();

    virtual bool IsNull(const Object& host) const = 0;
    virtual bool IsValid(const Object& host) const = 0;
    virtual ScriptingObjectPtr GetInstance(const Object& host) const = 0;
    virtual void SetInstance(Object& host, ScriptingObjectPtr instance) = 0;
    virtual core::string GetName(const Object* host) const;
    // Runs what the instance needs before the host is destroyed; false when that cut the
    // instance from the host.
    virtual bool PrepareForDestroy(Object& host);
    // Lets the instance and the script cache go; the script stays.
    virtual void Release(Object& host);
    virtual void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance);
    virtual void OnScriptUnchanged(Object& host);
    // Why the cache's class cannot be used; empty when it can.
    virtual core::string GetClassError() const = 0;
    virtual bool CanUseScript(Object& host, InstanceID script) const;
    virtual bool CanInstantiate(MonoScript* script, ScriptingClassPtr klass) const;
    virtual bool IsValidClassKind(const Object& host, int32_t kind) const;
    virtual SerializableManagedRef* GetSerializableManagedRef() { return this; }
    virtual void SetScriptCache(MonoScriptCache* cache);

    // Assigns a script by its instance ID and (re)creates the instance.
    void SetScript(Object& host, InstanceID script, ScriptingObjectPtr existingInstance = nullptr);
    // Assigns the script of a class (the class itself when it has no script asset).
    void SetScriptClass(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance = nullptr);
    // Takes the other reference's script, or its class when it has no script (cloning).
    void CopyScriptFrom(Object& host, const SerializableManagedRef& other);
    // Releases, takes the cache of the script's class (or of `klass`) when none is held, checks
    // the class kind and creates or binds the instance.
    void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existingInstance,
                         MonoScript* script);
    // The registered script asset whose class is `klass`, when that class may be instantiated.
    MonoScript* FindScriptForClass(ScriptingClassPtr klass) const;

    InstanceID GetScriptID() const { return m_Script.GetInstanceID(); }
    // Takes a script ID as it is, with no checks and no rebuild: a host produced for loading gets
    // its stored script before its instance is built.
    void StoreScriptID(InstanceID script) { m_Script.SetInstanceID(script); }
    // The script asset when it is loaded (never loads it).
    MonoScript* GetLoadedScript() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // "Namespace.Class", the class alone without a namespace; empty when nothing is known.
    core::string GetScriptFullClassName() const;
    core::string GetScriptClassName() const;
    ScriptingClassPtr GetScriptCacheClass() const;
    int32_t GetExecutionOrder() const;
    // The cache's class kind code, -1 without a cache.
    int32_t GetScriptKind() const;
    ScriptingMethodPtr FindMethod(const Object& host, const char* name) const;
    // "Namespace.Class" of a script class (the class alone without a namespace).
    static core::string GetClassFullName(ScriptingClassPtr klass);

    // The host's transfers call these twice: first with `header` ("m_Script"), then without (the
    // instance's serialized fields).
    void Transfer(Object& host, BinaryWriteTransfer& transfer, bool header);
    void Transfer(Object& host, BinaryReadTransfer& transfer, bool header);
    void Transfer(Object& host, ConvertingReadTransfer& transfer, bool header);
    void Transfer(Object& host, TypeTreeBuildTransfer& transfer, bool header);
    void Transfer(Object& host, InstanceIDRemapTransfer& transfer, bool header);

protected:
    void ReleaseScriptCache();

private:
    template <class TransferFunction> void TransferImpl(Object& host, TransferFunction& transfer, bool header);

    PPtr<MonoScript> m_Script;
    MonoScriptCache* m_ScriptCache = nullptr;
};

// A reference whose instance is the host's own cached script object.
class ObjectStoredSerializableManagedRef : public SerializableManagedRef
{
public:
    bool IsNull(const Object& host) const override { return GetInstance(host) == nullptr; }
    bool IsValid(const Object& host) const override { return !IsNull(host); }
    ScriptingObjectPtr GetInstance(const Object& host) const override;
    void SetInstance(Object& host, ScriptingObjectPtr instance) override;
};

// What a host of a script instance hands out: its reference.
class IManagedObjectHost
{
public:
    virtual SerializableManagedRef* GetManagedReference() = 0;

protected:
    ~IManagedObjectHost() = default;
};

// The host class attribute's value points at one of these: it returns the object's host interface.
using ManagedObjectHostAccessor = IManagedObjectHost* (*)(Object& object);

// The object's host interface when its class carries the host attribute; null otherwise.
IManagedObjectHost* GetManagedObjectHost(Object* object);
// The object's reference, or null.
SerializableManagedRef* GetManagedReference(Object* object);
