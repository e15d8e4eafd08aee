// Coroutines of script components: one native record per running script enumerator, stepped
// through the script runtime; what each step yields decides when it resumes (next frame, after
// seconds, at the next fixed step, at the end of the frame, when another coroutine or an
// asynchronous operation finishes). Resumptions ride on the delayed-call queue. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class MonoBehaviour;
class AsyncOperation;
class Object;

struct Coroutine
{
    ListNode<Coroutine> m_CoroutineListNode{this};
    // While a finished record waits for its script object to be collected.
    ListNode<Coroutine> m_AwaitingCollectionNode{this};
    ScriptingGCHandle m_Enumerator;
    ScriptingMethodPtr m_StartMethod = nullptr;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int32_t m_RefCount = 1;
    int32_t m_IsReferencedByScript = 0;
    uint8_t m_DoneRunning = 0;
    uint8_t m_IsNested = 0;
    Coroutine* m_ContinueWhenFinished = nullptr; // the waiter
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;

    bool IsInList() const { return m_CoroutineListNode.IsInList(); }

    // One step; false when the coroutine was stopped during it or it ended and nothing else holds
    // it. *exception tells whether the step raised.
    static bool Run(Coroutine* coroutine, bool* exception);
    static void Release(void* coroutine);
    // The script Coroutine object was collected (runs on the main thread).
    static void CleanupCoroutineGC(void* coroutine);
    static void CleanupCoroutine(Coroutine* coroutine);
};

// The delayed-call callback of a resumption.
bool ContinueCoroutine(Object* behaviour, void* coroutine);

// Starts the enumerator on the behaviour: its first step runs now. *out is the record while it
// runs, null when it finished in that step. False when it could not start or the step raised.
bool CreateCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr startMethod, Coroutine** out);
// Starts the result of a call when the method is a coroutine method; the record or null.
Coroutine* StartCoroutineFromMethodResult(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr result);
// The script-facing starts: a new script Coroutine object, or null.
ScriptingObjectPtr StartCoroutineManaged(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr value);
ScriptingObjectPtr StartCoroutineManaged2(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);

void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName);
void StopCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);
void StopCoroutine(MonoBehaviour& behaviour, Coroutine* coroutine);
void StopAllCoroutines(MonoBehaviour& behaviour);

// The script Coroutine object's finalizer: the record is handed back on the main thread.
void ScheduleCoroutineCleanupFromFinalizer(Coroutine* coroutine);
// Frees the finished records still waiting for their script objects to be collected (at the end
// of the script runtime, when no collection will come).
void FreeCoroutinesAwaitingCollection();
// Registers the coroutine internal calls of MonoBehaviour and Coroutine.
void RegisterCoroutineInternalCalls();
