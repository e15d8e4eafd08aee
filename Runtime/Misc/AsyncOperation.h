// The common base of background operations scripts can wait for (loading, unloading, bundles,
// web requests): done state, progress, priority and scene-activation permission answered by the
// derived operation, one native completion callback with its release callback, and the script
// object that receives the completion event. Shared between threads by reference count.
#pragma once

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject<AsyncOperation>
{
public:
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void ReleaseCallback(void* userData);

    explicit AsyncOperation(MemLabelId label);
    ~AsyncOperation() override;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
    // Main thread. Runs the native completion callback once, then the script's completion event,
    // after which the operation no longer keeps its script object alive.
    virtual void InvokeCompletionEvent();

    // The object is kept as its instance ID and looked up at completion. Four nulls clear.
    void SetCompletionCallback(CompletionCallback* completion, Object* object, void* userData, ReleaseCallback* release);
    // Gives the release callback its user data when a completion callback is set; else nothing.
    void ClearCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }

    // Keeps the script object alive with a strong handle until the completion event is delivered.
    void SetManagedObject(ScriptingObjectPtr object);
    void ReleaseManagedObject();
    bool HasManagedObject() const { return m_ManagedObject.m_Handle != ScriptingGCHandle::kNoHandle; }

    // The script object's finaliser: drops the handle and the script object's reference.
    static void InternalDestroy(AsyncOperation* operation);

private:
    CompletionCallback* m_CompletionCallback = nullptr;
    ReleaseCallback* m_ReleaseCallback = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_CallbackObject = kInstanceIDNone;
    ScriptingGCHandle m_ManagedObject;
};
