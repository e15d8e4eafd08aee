#include "Runtime/Scripting/ScriptingGCHandle.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace
{
const ScriptingGCHandleBridge* s_Bridge = nullptr;
}

void SetScriptingGCHandleBridge(const ScriptingGCHandleBridge* bridge)
{
    s_Bridge = bridge;
}

ScriptingGCHandle AcquireStrongScriptingGCHandle(ScriptingObjectPtr object)
{
    if (s_Bridge != nullptr)
        return s_Bridge->acquireStrong(object);
    ScriptingGCHandle handle;
    if (object != nullptr)
    {
        handle.m_Handle = 0;
        handle.m_Kind = ScriptingGCHandle::kKindDirect;
        handle.m_Object = object;
    }
    return handle;
}

ScriptingGCHandle AcquireWeakScriptingGCHandle(ScriptingObjectPtr object)
{
    ScriptingGCHandle handle;
    handle.m_Kind = ScriptingGCHandle::kKindWeak;
    if (object != nullptr && s_Bridge != nullptr)
        handle.m_Handle = static_cast<int32_t>(ScriptRuntime::NewWeakGCHandle(reinterpret_cast<ScriptRuntime::Object*>(object)));
    return handle;
}

void ReleaseScriptingGCHandle(ScriptingGCHandle& handle)
{
    if (s_Bridge != nullptr && handle.m_Handle != ScriptingGCHandle::kNoHandle)
        s_Bridge->release(handle);
    handle = ScriptingGCHandle();
}

ScriptingObjectPtr GetScriptingGCHandleTarget(const ScriptingGCHandle& handle)
{
    if (handle.m_Kind == ScriptingGCHandle::kKindDirect)
        return handle.m_Object;
    if (handle.m_Handle == ScriptingGCHandle::kNoHandle || s_Bridge == nullptr)
        return nullptr;
    return s_Bridge->getTarget(handle);
}

void InvokeScriptAsyncOperationCompletion(ScriptingObjectPtr object)
{
    if (s_Bridge != nullptr && object != nullptr)
        s_Bridge->invokeAsyncOperationCompletion(object);
}

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, int32_t kind)
{
    *this = kind == kKindWeak ? AcquireWeakScriptingGCHandle(object) : AcquireStrongScriptingGCHandle(object);
    m_Kind = kind;
}

void ScriptingGCHandle::Release()
{
    ReleaseScriptingGCHandle(*this);
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    return GetScriptingGCHandleTarget(*this);
}
