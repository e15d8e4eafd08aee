#include "Runtime/Mono/Coroutine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoClassRecord.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptClasses.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Format.h"

namespace
{
using ScriptRuntime::ScriptClass;

// Resumptions: the dynamic-rate steps, not before the next frame; the fixed-rate step; the end
// of the frame.
constexpr int32_t kNextFrameMode = DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kWaitForNextFrame;
constexpr int32_t kFixedUpdateMode = DelayedCallManager::kRunFixedFrameRate;
constexpr int32_t kEndOfFrameMode = DelayedCallManager::kEndOfFrame;

ScriptRuntime::Object* ToObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<ScriptRuntime::Object*>(object);
}
ScriptingObjectPtr FromObject(ScriptRuntime::Object* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
ScriptingMethodPtr FromMethod(ScriptRuntime::ScriptMethod* method)
{
    return reinterpret_cast<ScriptingMethodPtr>(method);
}

void Retain(Coroutine* coroutine)
{
    ++coroutine->m_RefCount;
}

void QueueContinue(Coroutine* coroutine, int32_t mode, float delay)
{
    Retain(coroutine);
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
    {
        Coroutine::Release(coroutine);
        return;
    }
    calls->CallDelayed(&ContinueCoroutine, coroutine->m_Behaviour->GetInstanceID(), coroutine, &Coroutine::Release, mode, delay, 0.0f);
}

void ContinueFromOperation(Object* behaviour, void* coroutine)
{
    ContinueCoroutine(behaviour, coroutine);
}

bool IsDerived(ScriptRuntime::Object* value, ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptRuntime::IsSubclassOf(value->GetClass(), reinterpret_cast<ScriptClass*>(klass), false);
}

// Steps the yielded value: decides when the coroutine resumes.
void ProcessCoroutineCurrent(Coroutine* coroutine)
{
    MonoBehaviour& behaviour = *coroutine->m_Behaviour;
    ScriptingObjectPtr enumerator = GetScriptingGCHandleTarget(coroutine->m_Enumerator);
    ScriptingInvocation current(enumerator, coroutine->m_Current);
    current.objectInstanceIDContextForException = behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    ScriptRuntime::Object* value = ToObject(current.Invoke(&exception));
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        QueueContinue(coroutine, kNextFrameMode, 0.0f);
        return;
    }
    const MonoClassRecord& record = GetMonoClassRecord();
    if (IsDerived(value, record.waitForSeconds))
    {
        float seconds = static_cast<DavorEngine::WaitForSeconds*>(value)->m_Seconds;
        if (std::isnan(seconds))
        {
            ErrorStringObjectID("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.",
                                behaviour.GetInstanceID());
            // Never due, and still an ordered queue key.
            seconds = std::numeric_limits<float>::infinity();
        }
        QueueContinue(coroutine, kNextFrameMode, seconds);
        return;
    }
    if (IsDerived(value, record.waitForFixedUpdate))
    {
        QueueContinue(coroutine, kFixedUpdateMode, 0.0f);
        return;
    }
    if (IsDerived(value, record.waitForEndOfFrame))
    {
        QueueContinue(coroutine, kEndOfFrameMode, -1.0f);
        return;
    }
    if (record.iEnumerator != nullptr && ScriptRuntime::IsSubclassOf(value->GetClass(), reinterpret_cast<ScriptClass*>(record.iEnumerator), true))
    {
        Retain(coroutine);
        Coroutine* nested = nullptr;
        if (!CreateCoroutine(behaviour, FromObject(value), nullptr, &nested))
        {
            Coroutine::Release(coroutine);
            return;
        }
        if (nested == nullptr)
        {
            // It finished at once: this one goes on next frame, on the reference taken above.
            DelayedCallManager* calls = GetDelayedCallManagerPtr();
            if (calls == nullptr)
                Coroutine::Release(coroutine);
            else
                calls->CallDelayed(&ContinueCoroutine, behaviour.GetInstanceID(), coroutine, &Coroutine::Release, kNextFrameMode, 0.0f, 0.0f);
            return;
        }
        nested->m_IsNested = 1;
        coroutine->m_IsNested = 1;
        nested->m_ContinueWhenFinished = coroutine;
        coroutine->m_WaitingFor = nested;
        return;
    }
    if (IsDerived(value, record.coroutine))
    {
        Coroutine* other = reinterpret_cast<Coroutine*>(static_cast<DavorEngine::Coroutine*>(value)->m_Ptr);
        if (other == nullptr || other->m_DoneRunning != 0)
        {
            bool raised = false;
            Retain(coroutine);
            Coroutine::Run(coroutine, &raised);
            Coroutine::Release(coroutine);
            return;
        }
        if (other->m_ContinueWhenFinished != nullptr)
        {
            DebugStringToFile("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                              "", 0, kLogModeLog, behaviour.GetInstanceID());
            return;
        }
        Retain(coroutine);
        other->m_ContinueWhenFinished = coroutine;
        coroutine->m_WaitingFor = other;
        return;
    }
    if (IsDerived(value, record.asyncOperation))
    {
        AsyncOperation* operation = reinterpret_cast<AsyncOperation*>(static_cast<DavorEngine::AsyncOperation*>(value)->m_Ptr);
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                QueueContinue(coroutine, kNextFrameMode, 0.0f);
                return;
            }
            if (operation->HasCompletionCallback())
            {
                ErrorStringObjectID("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation "
                                    "can only be yielded once.",
                                    behaviour.GetInstanceID());
                QueueContinue(coroutine, kNextFrameMode, 0.0f);
                return;
            }
            Retain(coroutine);
            operation->SetCompletionCallback(&ContinueFromOperation, &behaviour, coroutine, &Coroutine::Release);
            operation->Retain();
            if (coroutine->m_AsyncOperation != nullptr)
                coroutine->m_AsyncOperation->Release();
            coroutine->m_AsyncOperation = operation;
            return;
        }
    }
    QueueContinue(coroutine, kNextFrameMode, 0.0f);
}

// Whether the record waits, through nested coroutines, for root.
bool IsNestedUnder(const Coroutine* record, const Coroutine* root)
{
    for (const Coroutine* current = record; current != nullptr; current = current->m_IsNested ? current->m_ContinueWhenFinished : nullptr)
        if (current == root)
            return true;
    return false;
}

bool MatchRecordOrNested(void* userData, void* matchData)
{
    return IsNestedUnder(static_cast<Coroutine*>(userData), static_cast<Coroutine*>(matchData));
}

bool MatchStartMethodName(void* userData, void* matchData)
{
    const Coroutine* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->m_StartMethod != nullptr &&
           std::strcmp(GetScriptingMethodName(coroutine->m_StartMethod), static_cast<const char*>(matchData)) == 0;
}

bool HoldsEnumerator(const Coroutine* coroutine, ScriptingObjectPtr enumerator)
{
    return GetScriptingGCHandleTarget(coroutine->m_Enumerator) == enumerator;
}

bool MatchEnumeratorOrNested(void* userData, void* matchData)
{
    for (const Coroutine* current = static_cast<Coroutine*>(userData); current != nullptr;
         current = current->m_IsNested ? current->m_ContinueWhenFinished : nullptr)
        if (HoldsEnumerator(current, static_cast<ScriptingObjectPtr>(matchData)))
            return true;
    return false;
}

void CancelQueued(MonoBehaviour& behaviour, DelayedCallManager::MatchFunction match, void* matchData)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &ContinueCoroutine, match, matchData);
}

// Stops one record; the caller holds a reference so that the record outlives the call.
void StopGuarded(Coroutine* coroutine)
{
    Retain(coroutine);
    Coroutine::CleanupCoroutine(coroutine);
    Coroutine::Release(coroutine);
}

// Finished records a script object still points at, until its collection hands them back. Made
// on first use; the runtime's end frees it with the records.
List<Coroutine>* s_AwaitingCollection = nullptr;

void FreeRecord(Coroutine* coroutine)
{
    coroutine->m_AwaitingCollectionNode.RemoveFromList();
    DAVOR_DELETE(coroutine, kMemScriptingNativeRuntime);
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    coroutine->m_IsReferencedByScript = 1;
    DavorEngine::Coroutine* wrapper = ScriptRuntime::New<DavorEngine::Coroutine>();
    wrapper->m_Ptr = reinterpret_cast<intptr_t>(coroutine);
    ScriptRuntime::RegisterFinalizer(wrapper, [](ScriptRuntime::Object* object) {
        ScheduleCoroutineCleanupFromFinalizer(reinterpret_cast<Coroutine*>(static_cast<DavorEngine::Coroutine*>(object)->m_Ptr));
    });
    return FromObject(wrapper);
}
} // namespace

bool Coroutine::Run(Coroutine* coroutine, bool* exception)
{
    *exception = false;
    Retain(coroutine);
    const MonoClassRecord& record = GetMonoClassRecord();
    const int32_t context = coroutine->m_Behaviour != nullptr ? coroutine->m_Behaviour->GetInstanceID() : 0;
    uint8_t moved = 0;
    ScriptingInvocation invocation(record.invokeMoveNext);
    invocation.objectInstanceIDContextForException = context;
    invocation.AddObject(GetScriptingGCHandleTarget(coroutine->m_Enumerator));
    invocation.AddIntPtr(reinterpret_cast<intptr_t>(&moved));
    ScriptingExceptionPtr raised = nullptr;
    invocation.Invoke(&raised);

    const int32_t references = coroutine->m_RefCount;
    Release(coroutine);
    if (references == 1)
        return false;
    if (raised != nullptr || record.invokeMoveNext == nullptr)
    {
        *exception = true;
        return true;
    }
    if (moved != 0)
    {
        if (coroutine->m_Behaviour != nullptr)
            ProcessCoroutineCurrent(coroutine);
        return true;
    }

    // Finished: the waiter goes on in this frame.
    Retain(coroutine);
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        waiter->m_WaitingFor = nullptr;
        coroutine->m_ContinueWhenFinished = nullptr;
        if (waiter->m_Behaviour != nullptr)
        {
            coroutine->m_DoneRunning = 1;
            bool waiterRaised = false;
            Run(waiter, &waiterRaised);
        }
        Release(waiter);
    }
    const bool othersRemain = coroutine->m_RefCount > 1;
    Release(coroutine);
    return othersRemain;
}

void Coroutine::Release(void* pointer)
{
    Coroutine* coroutine = static_cast<Coroutine*>(pointer);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_DoneRunning = 1;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* waitedOn = coroutine->m_WaitingFor)
    {
        coroutine->m_WaitingFor = nullptr;
        waitedOn->m_ContinueWhenFinished = nullptr;
    }
    coroutine->m_CoroutineListNode.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        if (operation->HasCompletionCallback())
            operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    ReleaseScriptingGCHandle(coroutine->m_Enumerator);
    if (coroutine->m_IsReferencedByScript == 0)
        FreeRecord(coroutine);
    else
    {
        if (s_AwaitingCollection == nullptr)
            s_AwaitingCollection = DAVOR_NEW(List<Coroutine>, kMemScriptingNativeRuntime)();
        s_AwaitingCollection->push_back(coroutine->m_AwaitingCollectionNode);
    }
}

void FreeCoroutinesAwaitingCollection()
{
    if (s_AwaitingCollection == nullptr)
        return;
    while (ListNode<Coroutine>* node = s_AwaitingCollection->front())
        FreeRecord(node->GetData());
    DAVOR_DELETE(s_AwaitingCollection, kMemScriptingNativeRuntime);
    s_AwaitingCollection = nullptr;
}

void Coroutine::CleanupCoroutineGC(void* pointer)
{
    Coroutine* coroutine = static_cast<Coroutine*>(pointer);
    if (coroutine == nullptr || coroutine->m_IsReferencedByScript == 0)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByScript = 0;
        return;
    }
    if (coroutine->IsInList())
        ErrorString("coroutine->IsInList()");
    FreeRecord(coroutine);
}

void Coroutine::CleanupCoroutine(Coroutine* coroutine)
{
    coroutine->m_CoroutineListNode.RemoveFromList();
    MonoBehaviour* behaviour = coroutine->m_Behaviour;
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* other = coroutine->m_WaitingFor)
    {
        const bool nested = other->m_IsNested != 0 && coroutine->m_IsNested != 0;
        other->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
        if (nested && behaviour != nullptr)
        {
            // The nested coroutine stops with the one that started it.
            Retain(other);
            CancelQueued(*behaviour, &MatchRecordOrNested, other);
            if (other->m_Behaviour != nullptr)
                CleanupCoroutine(other);
            Release(other);
        }
        Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // Clearing the callback releases the reference it held.
        if (operation->HasCompletionCallback())
            operation->ClearCompletionCallback();
    }
}

void ScheduleCoroutineCleanupFromFinalizer(Coroutine* coroutine)
{
    // Finalizers run on the collector's thread; records and behaviours belong to the main thread.
    ScriptRuntime::PostToMainThread(&Coroutine::CleanupCoroutineGC, coroutine);
}

bool ContinueCoroutine(Object* behaviour, void* pointer)
{
    Coroutine* coroutine = static_cast<Coroutine*>(pointer);
    if (coroutine->m_Behaviour != behaviour)
    {
        ErrorString("Coroutine continue failure");
        return true;
    }
    bool exception = false;
    return Coroutine::Run(coroutine, &exception);
}

bool CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod, Coroutine** out)
{
    *out = nullptr;
    ScriptRuntime::Object* object = ToObject(enumerator);
    ScriptRuntime::ScriptMethod* moveNext = object != nullptr ? ScriptRuntime::FindMethod(object->GetClass(), "MoveNext", 0) : nullptr;
    ScriptRuntime::ScriptMethod* current = object != nullptr ? ScriptRuntime::FindMethod(object->GetClass(), "get_Current", 0) : nullptr;
    const char* methodName = startMethod != nullptr ? GetScriptingMethodName(startMethod) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const core::string message =
            methodName != nullptr ? FormatString("Coroutine '%s' couldn't be started!", methodName) : core::string("Coroutine couldn't be started!");
        DebugStringToFile(message.c_str(), "", 0, kLogModeLog, behaviour.GetInstanceID());
        return false;
    }
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (gameObject != nullptr &&
        (gameObject->GetActivationState() & (GameObject::kDeactivatingChildren | GameObject::kDeactivatingComponents)) != 0)
    {
        const core::string message =
            methodName != nullptr
                ? FormatString("Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!", methodName, behaviour.GetName())
                : FormatString("Coroutine couldn't be started because the game object '%s' is being deactivated!", behaviour.GetName());
        ErrorStringObjectID(message, behaviour.GetInstanceID());
        return false;
    }

    Coroutine* coroutine = DAVOR_NEW(Coroutine, kMemScriptingNativeRuntime)();
    coroutine->m_Enumerator = AcquireStrongScriptingGCHandle(enumerator);
    coroutine->m_StartMethod = startMethod;
    coroutine->m_MoveNext = FromMethod(moveNext);
    coroutine->m_Current = FromMethod(current);
    coroutine->m_Behaviour = &behaviour;
    behaviour.GetActiveCoroutines().push_back(coroutine->m_CoroutineListNode);

    bool exception = false;
    Coroutine::Run(coroutine, &exception);
    // The starter's reference goes now: what is left are the holders that resume it.
    const bool stillRunning = coroutine->m_RefCount > 1;
    Coroutine::Release(coroutine);
    if (stillRunning)
    {
        *out = coroutine;
        return true;
    }
    return !exception;
}

Coroutine* StartCoroutineFromMethodResult(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    if (result == nullptr || !IsCoroutineMethod(method))
        return nullptr;
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, result, method, &coroutine);
    return coroutine;
}

ScriptingObjectPtr StartCoroutineManaged(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr value)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObjectID(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName,
                                         behaviour.GetName()),
                            behaviour.GetInstanceID());
        return nullptr;
    }
    ScriptingMethodPtr method = FindScriptingMethodInClassOrBases(behaviour.GetClass(), methodName, kScriptingMethodInstanceOnly);
    if (method == nullptr)
    {
        ErrorStringObjectID(FormatString("Coroutine '%s' couldn't be started!", methodName), behaviour.GetInstanceID());
        return nullptr;
    }
    return WrapCoroutine(InvokeMethodOrCoroutine(behaviour, method, value));
}

ScriptingObjectPtr StartCoroutineManaged2(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        ErrorStringObjectID(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", behaviour.GetName()),
                            behaviour.GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    CreateCoroutine(behaviour, enumerator, nullptr, &coroutine);
    return WrapCoroutine(coroutine);
}

void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName)
{
    if (methodName == nullptr)
        return;
    CancelQueued(behaviour, &MatchStartMethodName, const_cast<char*>(methodName));
    for (ListNode<Coroutine>* node = behaviour.GetActiveCoroutines().front(); node != nullptr;)
    {
        Coroutine* coroutine = node->GetData();
        if (MatchStartMethodName(coroutine, const_cast<char*>(methodName)))
        {
            StopGuarded(coroutine);
            return;
        }
        node = node->GetNext()->GetData() != nullptr ? node->GetNext() : nullptr;
    }
}

void StopCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    CancelQueued(behaviour, &MatchEnumeratorOrNested, enumerator);
    for (ListNode<Coroutine>* node = behaviour.GetActiveCoroutines().front(); node != nullptr;)
    {
        Coroutine* coroutine = node->GetData();
        if (HoldsEnumerator(coroutine, enumerator))
        {
            StopGuarded(coroutine);
            return;
        }
        node = node->GetNext()->GetData() != nullptr ? node->GetNext() : nullptr;
    }
}

void StopCoroutine(MonoBehaviour& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->m_Behaviour != &behaviour)
        return;
    Retain(coroutine);
    CancelQueued(behaviour, &MatchRecordOrNested, coroutine);
    if (coroutine->m_Behaviour != nullptr)
        Coroutine::CleanupCoroutine(coroutine);
    Coroutine::Release(coroutine);
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    List<Coroutine>& list = behaviour.GetActiveCoroutines();
    if (list.empty())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(behaviour.GetInstanceID(), &ContinueCoroutine, nullptr, nullptr);
    while (ListNode<Coroutine>* node = list.front())
        StopGuarded(node->GetData());
}

// ---- Internal calls ----

namespace
{
MonoBehaviour* Self(ScriptRuntime::Object* self)
{
    Object* native = GetCachedPtrFromScriptingWrapper(FromObject(self));
    if (native == nullptr || !native->Is<MonoBehaviour>())
        RaiseNullReferenceExceptionNoMessage();
    return static_cast<MonoBehaviour*>(native);
}

ScriptRuntime::Object* StartCoroutineManagedCall(ScriptRuntime::Object* self, ScriptRuntime::String* name, ScriptRuntime::Object* value)
{
    MonoBehaviour* behaviour = Self(self);
    if (name == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("methodName"));
    const core::string methodName = ScriptRuntime::ToUTF8(name);
    return ToObject(StartCoroutineManaged(*behaviour, methodName.c_str(), FromObject(value)));
}

ScriptRuntime::Object* StartCoroutineManaged2Call(ScriptRuntime::Object* self, ScriptRuntime::Object* enumerator)
{
    MonoBehaviour* behaviour = Self(self);
    if (enumerator == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("routine"));
    return ToObject(StartCoroutineManaged2(*behaviour, FromObject(enumerator)));
}

void StopCoroutineManagedCall(ScriptRuntime::Object* self, ScriptRuntime::Object* routine)
{
    MonoBehaviour* behaviour = Self(self);
    if (routine == nullptr)
        return;
    StopCoroutine(*behaviour, reinterpret_cast<Coroutine*>(static_cast<DavorEngine::Coroutine*>(routine)->m_Ptr));
}

void StopCoroutineFromEnumeratorCall(ScriptRuntime::Object* self, ScriptRuntime::Object* routine)
{
    StopCoroutineFromEnumerator(*Self(self), FromObject(routine));
}

void StopCoroutineByNameCall(ScriptRuntime::Object* self, ScriptRuntime::String* name)
{
    MonoBehaviour* behaviour = Self(self);
    if (name == nullptr)
        return;
    const core::string methodName = ScriptRuntime::ToUTF8(name);
    StopCoroutineByName(*behaviour, methodName.c_str());
}

void StopAllCoroutinesCall(ScriptRuntime::Object* self)
{
    StopAllCoroutines(*Self(self));
}

// Called from the script object's finalizer, which runs on the collector's thread.
void ReleaseCoroutineCall(intptr_t pointer)
{
    ScheduleCoroutineCleanupFromFinalizer(reinterpret_cast<Coroutine*>(pointer));
}
} // namespace

void RegisterCoroutineInternalCalls()
{
    RegisterInternalCall("DavorEngine.MonoBehaviour::StartCoroutineManaged", reinterpret_cast<const void*>(&StartCoroutineManagedCall));
    RegisterInternalCall("DavorEngine.MonoBehaviour::StartCoroutineManaged2", reinterpret_cast<const void*>(&StartCoroutineManaged2Call));
    RegisterInternalCall("DavorEngine.MonoBehaviour::StopCoroutineManaged", reinterpret_cast<const void*>(&StopCoroutineManagedCall));
    RegisterInternalCall("DavorEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged",
                         reinterpret_cast<const void*>(&StopCoroutineFromEnumeratorCall));
    RegisterInternalCall("DavorEngine.MonoBehaviour::StopCoroutine", reinterpret_cast<const void*>(&StopCoroutineByNameCall));
    RegisterInternalCall("DavorEngine.MonoBehaviour::StopAllCoroutines", reinterpret_cast<const void*>(&StopAllCoroutinesCall));
    RegisterInternalCall("DavorEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&ReleaseCoroutineCall));
}
