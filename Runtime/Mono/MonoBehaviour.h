// MonoBehaviour: the native component that hosts one script instance on a game object (and,
// without a game object, the native side of a scriptable object). It decides when the script's
// lifecycle messages run, joins the per-frame update lists while enabled in an active game
// object, and owns the script's coroutines.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/ManagedMonoBehaviourRef.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class MonoScript;
struct Coroutine;

class MonoBehaviour : public Behaviour, public IManagedObjectHost
{
    DAVOR_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(MemLabelId label, CreationMode mode);
    ~MonoBehaviour() override;

    // Class callbacks: the component-message handler and the internal calls.
    static void InitializeClass();
    static void CleanupClass();
    // Installs the class-wide component-message handler; between the numbering of the messages
    // and the resolving of the handler tables.
    static void RegisterMessageHandlers(class MessageHandler& handler);

    void CleanupBeforeDelete() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetWithScriptCallback() override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    void WillRemove() override;
    void Deactivate(int32_t deactivateMode) override;

    void Update() override { CallUpdateMethod(kScriptSlotUpdate); }
    void FixedUpdate() override { CallUpdateMethod(kScriptSlotFixedUpdate); }
    void LateUpdate() override { CallUpdateMethod(kScriptSlotLateUpdate); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- The script ----
    // The reference to the script, its class cache and the instance.
    ManagedMonoBehaviourRef& GetManagedRef() { return m_ManagedRef; }
    const ManagedMonoBehaviourRef& GetManagedRef() const { return m_ManagedRef; }
    SerializableManagedRef* GetManagedReference() override { return &m_ManagedRef; }
    // Assigns the script (or binds the given instance); true when the behaviour then holds an
    // instance. Logs why a script whose class cannot be instantiated gets none.
    bool SetScript(MonoScript* script, ScriptingObjectPtr existingInstance = nullptr);
    MonoScript* GetScript() const { return m_ManagedRef.GetLoadedScript(); }
    MonoScriptCache* GetScriptCache() const { return m_ManagedRef.GetScriptCache(); }
    ScriptingClassPtr GetClass() const { return m_ManagedRef.GetScriptCacheClass(); }
    // The script instance: the script object this engine object holds, or null.
    ScriptingObjectPtr GetInstance() const { return m_ManagedRef.GetInstance(*this); }
    // An instance that still has its native side (its wrapper's native pointer, the word after the
    // object header, is set).
    bool IsInstanceAlive() const
    {
        ScriptingObjectPtr instance = GetInstance();
        return instance != nullptr && *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(instance) + kScriptObjectHeaderSize) != nullptr;
    }
    bool HasInstance() const { return GetInstance() != nullptr; }
    // Script components make their script object themselves.
    bool IsManagedObjectHost() const override { return true; }
    // Cuts the instance from this behaviour (scripts then see it as destroyed) and lets it go.
    void ReleaseInstance();
    ScriptingMethodPtr GetMethod(int32_t slot) const { return m_ManagedRef.GetMethod(slot); }
    bool IsStateMachineScript() const
    {
        const MonoScriptCache* cache = GetScriptCache();
        return cache != nullptr && cache->isStateMachine != 0;
    }
    int32_t GetScriptType() const { return m_ManagedRef.GetScriptKind(); }
    // "Namespace.Class" of the script, or empty.
    core::string GetScriptFullClassName() const { return m_ManagedRef.GetScriptFullClassName(); }
    // Warns when the behaviour has no script class.
    void ReportMissingScript() const;
    // Empty for a usable script, else why it cannot run.
    core::string GetScriptErrorMessage() const;
    // Whether the script may be given to this behaviour: a component takes anything but a
    // scriptable object's script; a host without a game object keeps to the kind it has.
    bool CanAssignScript(MonoScript* script) const;

    // ---- Lifecycle ----
    void CallAwake();
    // Main, then Start, once; a coroutine Start starts a coroutine.
    void CallStart();
    void CallUpdateMethod(int32_t slot);
    // Before a host that is not a component is destroyed: OnDisable for scriptable objects.
    bool CallDisableBeforeDestroy() { return m_ManagedRef.PrepareForDestroy(*this); }
    // Calls the slot's method on the instance with the behaviour as log context; true when it
    // raised nothing.
    bool CallMethodSlot(int32_t slot);

    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    // The cached-support messages whose method this script implements.
    uint32_t GetSupportedMessages() override;

    // ---- Coroutines ----
    List<Coroutine>& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // The stored form: the Behaviour fields, the script reference and the name.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    DAVOR_DECLARE_OBJECT_TRANSFERS()

private:
    friend class ManagedMonoBehaviourRef;
    static constexpr size_t kScriptObjectHeaderSize = 2 * sizeof(void*);
    bool InvokeWithoutArguments(ScriptingMethodPtr method) const;
    void JoinUpdateLists();
    void LeaveUpdateLists();

    core::string m_Name;
    List<Coroutine> m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ManagedMonoBehaviourRef m_ManagedRef;
    uint8_t m_DidAwake;
    uint8_t m_DidStart;
    uint8_t m_UseGUILayout;
    uint8_t m_IsDestroying;
};

// Called by the delayed-call manager for a queued Start.
bool MonoBehaviourCallStartDelayed(Object* object, void* userData);

// The value of MonoBehaviour's host class attribute.
extern const ManagedObjectHostAccessor kMonoBehaviourHostAccessor;

// True for a registered object whose native type is MonoBehaviour.
bool IsObjectMonoBehaviour(const Object* object);

// A script component of the class on the game object: creates (or finds) the class's script asset,
// the component with its instance, and adds it, which awakes it.
MonoBehaviour* AddScriptComponent(class GameObject& gameObject, ScriptingClassPtr klass);
