#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

AsyncOperation::AsyncOperation(MemLabelId label) : ThreadSharedObject<AsyncOperation>(label) {}

AsyncOperation::~AsyncOperation()
{
    ReleaseManagedObject();
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* completion, Object* object, void* userData, ReleaseCallback* release)
{
    m_CompletionCallback = completion;
    m_CallbackObject = object != nullptr ? object->GetInstanceID() : kInstanceIDNone;
    m_UserData = userData;
    m_ReleaseCallback = release;
}

void AsyncOperation::ClearCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_ReleaseCallback != nullptr)
        m_ReleaseCallback(m_UserData);
    m_CompletionCallback = nullptr;
}

void AsyncOperation::SetManagedObject(ScriptingObjectPtr object)
{
    ReleaseManagedObject();
    m_ManagedObject = AcquireStrongScriptingGCHandle(object);
}

void AsyncOperation::ReleaseManagedObject()
{
    if (m_ManagedObject.m_Handle != ScriptingGCHandle::kNoHandle)
        ReleaseScriptingGCHandle(m_ManagedObject);
}

void AsyncOperation::InvokeCompletionEvent()
{
    if (m_CompletionCallback != nullptr)
    {
        // Cleared before the calls so that a callback that completes the operation again, or
        // clears it, does not run twice.
        CompletionCallback* completion = m_CompletionCallback;
        m_CompletionCallback = nullptr;
        Object* object = m_CallbackObject != kInstanceIDNone ? Object::FindRegisteredObject(m_CallbackObject) : nullptr;
        if (object != nullptr)
            completion(object, m_UserData);
        if (m_ReleaseCallback != nullptr)
            m_ReleaseCallback(m_UserData);
    }

    if (m_ManagedObject.m_Handle == ScriptingGCHandle::kNoHandle)
        return;
    ScriptingObjectPtr scriptObject = GetScriptingGCHandleTarget(m_ManagedObject);
    if (scriptObject != nullptr)
    {
        InvokeScriptAsyncOperationCompletion(scriptObject);
        ReleaseManagedObject();
    }
}

void AsyncOperation::InternalDestroy(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    operation->ReleaseManagedObject();
    operation->Release();
}
