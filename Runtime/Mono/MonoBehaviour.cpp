#include "Runtime/Mono/MonoBehaviour.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Scripting/DavorSendMessage.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Serialize/Managed/ManagedObjectTransfer.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/TransferFunctions/ConvertingReadTransfer.h"
#include "Runtime/Utilities/Format.h"

DAVOR_IMPLEMENT_OBJECT_CLASS(MonoBehaviour, kMonoBehaviourClassID, kTypeNoFlags)
DAVOR_IMPLEMENT_OBJECT_TRANSFERS(MonoBehaviour)

static_assert(2 * sizeof(void*) == ScriptRuntime::kObjectHeaderSize);

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    m_ManagedRef.Transfer(*this, transfer, true);
    transfer.Transfer(m_Name, "m_Name", static_cast<TransferMetaFlags>(0x80001));
    transfer.Align();
    // Then the script instance's own serialized fields.
    m_ManagedRef.Transfer(*this, transfer, false);
}

const ManagedObjectHostAccessor kMonoBehaviourHostAccessor = [](Object& object) -> IManagedObjectHost* {
    return static_cast<MonoBehaviour*>(&object);
};

namespace
{
// Delayed-call modes of a queued Start: the start-up frame, fixed-rate and dynamic-rate steps.
constexpr int32_t kStartCallModes = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                                    DelayedCallManager::kRunStartupFrame;
} // namespace

MonoBehaviour::MonoBehaviour(MemLabelId label, CreationMode mode)
    : Behaviour(label, mode)
    , m_Name(kMemString)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_DidAwake(0)
    , m_DidStart(0)
    , m_UseGUILayout(1)
    , m_IsDestroying(0)
{
    m_Enabled = 1;
}

MonoBehaviour::~MonoBehaviour()
{
    m_ManagedRef.Release(*this);
}

void MonoBehaviour::InitializeClass()
{
    RegisterRenamedSerializedField("GUISkin", "customStyles", "m_CustomStyles");
    RegisterRenamedSerializedField("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    Scripting::SetScriptingMessageSender(&Scripting::SendScriptingMessageToGameObject);
    RegisterMonoInternalCalls();
}

void MonoBehaviour::CleanupClass()
{
    Scripting::SetScriptingMessageSender(nullptr);
    ClearMessageMethodCache();
}

void MonoBehaviour::RegisterMessageHandlers(MessageHandler& handler)
{
    handler.RegisterFallbackHandler(GetTypeStatic(), &HandleScriptComponentMessage, &CanHandleScriptComponentMessage);
}

void MonoBehaviour::CleanupBeforeDelete()
{
    LeaveUpdateLists();
    m_ManagedRef.Release(*this);
    Behaviour::CleanupBeforeDelete();
}

// ---- Script and instance ----

void MonoBehaviour::ReportMissingScript() const
{
    if (GetClass() != nullptr)
        return;
    WarningStringObjectID(FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                                       m_GameObject != nullptr ? m_GameObject->GetName() : "<null>"),
                          GetInstanceID());
}

core::string MonoBehaviour::GetScriptErrorMessage() const
{
    // A behaviour never given a script reads as one whose script is missing.
    if (GetScriptCache() == nullptr)
    {
        core::string message;
        FormatScriptErrorMessage(kScriptTypeClassNotFound, GetScriptFullClassName().c_str(), message);
        return message;
    }
    return m_ManagedRef.GetClassError();
}

bool MonoBehaviour::CanAssignScript(MonoScript* script) const
{
    return m_ManagedRef.CanUseScript(const_cast<MonoBehaviour&>(*this), script != nullptr ? script->GetInstanceID() : kInstanceIDNone);
}

bool MonoBehaviour::SetScript(MonoScript* script, ScriptingObjectPtr existingInstance)
{
    m_ManagedRef.SetScript(*this, script != nullptr ? script->GetInstanceID() : kInstanceIDNone, existingInstance);
    if (HasInstance())
        return true;
    // Say why a script whose class cannot be instantiated got no instance.
    if (script != nullptr && GetScriptCache() != nullptr && !m_ManagedRef.IsValidClassKind(*this, GetScriptType()))
        m_ManagedRef.CanInstantiate(script, GetClass());
    return false;
}

void MonoBehaviour::ReleaseInstance()
{
    m_ManagedRef.SetInstance(*this, nullptr);
}

// ---- Naming ----

const char* MonoBehaviour::GetName() const
{
    if (m_GameObject != nullptr)
        return Behaviour::GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        Behaviour::SetName(name);
    else
        m_Name.assign(name != nullptr ? name : "");
}

// ---- Calls ----

// The plain invocation of a parameterless message: no argument record to fill, the exception
// caught at the runtime's boundary and logged with the behaviour as context.
bool MonoBehaviour::InvokeWithoutArguments(ScriptingMethodPtr method) const
{
    ScriptRuntime::Object* raised = nullptr;
    ScriptRuntime::Invoke(reinterpret_cast<const ScriptRuntime::ScriptMethod*>(method), GetInstance(), nullptr, &raised);
    if (raised == nullptr)
        return true;
    LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(raised), GetInstanceID(), nullptr, true);
    return false;
}

bool MonoBehaviour::CallMethodSlot(int32_t slot)
{
    ScriptingMethodPtr method = GetMethod(slot);
    if (method == nullptr)
        return true;
    return InvokeWithoutArguments(method);
}

void MonoBehaviour::CallAwake()
{
    m_DidAwake = 1;
    CallMethodSlot(kScriptSlotInternalAwake);
    if (!CallMethodSlot(kScriptSlotAwake) && IsInstanceAlive())
        SetEnabled(false);
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart != 0)
        return;
    m_DidStart = 1;
    if (ScriptingMethodPtr main = GetMethod(kScriptSlotCoroutineMain))
        InvokeMethodOrCoroutine(*this, main, nullptr);
    if (!IsInstanceAlive())
        return;
    if (ScriptingMethodPtr start = GetMethod(kScriptSlotCoroutineStart))
        InvokeMethodOrCoroutine(*this, start, nullptr);
}

bool MonoBehaviourCallStartDelayed(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStart();
    return true;
}

void MonoBehaviour::CallUpdateMethod(int32_t slot)
{
    if (IsStateMachineScript() || !HasInstance())
        return;
    if (m_DidStart == 0)
        CallStart();
    ScriptingMethodPtr method = GetMethod(slot);
    if (method == nullptr || m_GameObject == nullptr || !IsInstanceAlive() || !m_GameObject->IsActive())
        return;
    InvokeWithoutArguments(method);
}

// ---- Lists ----

void MonoBehaviour::JoinUpdateLists()
{
    const int32_t order = m_ManagedRef.GetExecutionOrder();
    if (GetMethod(kScriptSlotUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptSlotFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptSlotLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    // No immediate-mode GUI in this player.
    if (GetMethod(kScriptSlotGUI) != nullptr)
        ConsolePrintf("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
}

void MonoBehaviour::LeaveUpdateLists()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
}

void MonoBehaviour::AddToManager()
{
    if (!HasInstance() || IsStateMachineScript())
        return;
    if (GetMethod(kScriptSlotCoroutineStart) != nullptr || GetMethod(kScriptSlotCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&MonoBehaviourCallStartDelayed, GetInstanceID(), nullptr, nullptr, kStartCallModes, -10.0f, 0.0f);
    JoinUpdateLists();
    if (m_DidAwake == 0)
    {
        CallAwake();
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    if (m_GameObject != nullptr && m_GameObject->IsActive())
        CallMethodSlot(kScriptSlotOnEnableInternal);
    if (m_GameObject != nullptr && m_GameObject->IsActive())
    {
        CallMethodSlot(kScriptSlotOnEnable);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
}

void MonoBehaviour::RemoveFromManager()
{
    LeaveUpdateLists();
    if (IsStateMachineScript())
        return;
    if (m_DidAwake != 0)
    {
        if (IsInstanceAlive())
            CallMethodSlot(kScriptSlotOnDisable);
        if (IsInstanceAlive())
            CallMethodSlot(kScriptSlotOnDisableInternal);
    }
    if (IsInstanceAlive() && (GetMethod(kScriptSlotCoroutineStart) != nullptr || GetMethod(kScriptSlotCoroutineMain) != nullptr))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallDelayed(GetInstanceID(), &MonoBehaviourCallStartDelayed, nullptr, nullptr);
}

// ---- Awake, deactivation, destruction ----

void MonoBehaviour::AwakeAfterLoad(AwakeMode mode)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetSupportedMessagesDirty();
    if (!HasInstance())
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    const bool stateMachine = IsStateMachineScript();
    const bool active = m_GameObject != nullptr && m_GameObject->IsActive();
    if ((mode & 0x10) != 0 && active && !stateMachine && GetMethod(kScriptSlotDidApplyAnimationProperties) != nullptr)
        CallMethodSlot(kScriptSlotDidApplyAnimationProperties);
    if (!stateMachine && GetEnabled() && active)
    {
        Behaviour::AwakeAfterLoad(mode);
        return;
    }
    if (m_DidAwake == 0)
    {
        const bool disabledOnActive = !stateMachine && active;
        const bool scriptableObject = GetScriptType() == kScriptTypeScriptableObjectDerived && !stateMachine;
        const bool stateMachineRuns = stateMachine && GetEnabled() &&
                                      (GetScriptCache()->sharedBetweenAnimators != 0 || !IsPersistent());
        if (disabledOnActive || scriptableObject || stateMachineRuns)
        {
            CallAwake();
            if (!IsInstanceAlive())
                return;
        }
        if (scriptableObject || stateMachineRuns)
        {
            CallMethodSlot(kScriptSlotOnEnableInternal);
            if (!IsInstanceAlive())
                return;
            CallMethodSlot(kScriptSlotOnEnable);
            if (!IsInstanceAlive())
                return;
        }
    }
    Behaviour::AwakeAfterLoad(mode);
}

void MonoBehaviour::Deactivate(int32_t deactivateMode)
{
    StopAllCoroutines(*this);
    Behaviour::Deactivate(deactivateMode);
}

void MonoBehaviour::WillRemove()
{
    if (m_IsDestroying != 0)
    {
        ErrorStringObjectID("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
                            GetInstanceID());
        return;
    }
    m_IsDestroying = 1;
    if (!HasInstance() || m_DidAwake == 0)
        return;
    if (GetScriptType() == kScriptTypeScriptableObjectDerived)
    {
        CallMethodSlot(kScriptSlotOnDisable);
        if (IsInstanceAlive())
            CallMethodSlot(kScriptSlotOnDisableInternal);
    }
    if (IsInstanceAlive())
        CallMethodSlot(kScriptSlotOnDestroy);
}

uint32_t MonoBehaviour::GetSupportedMessages()
{
    if (!HasInstance())
        return 0;
    uint32_t mask = 0;
    const dynamic_array<MessageIdentifier*>& messages = MessageIdentifier::GetMessageList();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const MessageIdentifier& message = *messages[i];
        if (message.HasOption(MessageIdentifier::kSendToScripts) && message.HasOption(MessageIdentifier::kUseNotificationCache) &&
            GetMethod(kScriptSlotFirstMessage + static_cast<int32_t>(i)) != nullptr)
            mask |= message.GetCachedMask();
    }
    return mask;
}

bool IsObjectMonoBehaviour(const Object* object)
{
    return object != nullptr && object->GetInstanceID() != kInstanceIDNone &&
           object->GetTypeRecord() == MonoBehaviour::GetTypeStatic();
}

MonoBehaviour* AddScriptComponent(GameObject& gameObject, ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    MonoScript* script = manager->FindRuntimeScript(klass);
    if (script == nullptr)
        script = manager->RegisterRuntimeScript(klass);
    if (script == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic(), kInstanceIDNone, kMemBaseObject));
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script);
    gameObject.AddComponentToList(*behaviour);
    return behaviour;
}
