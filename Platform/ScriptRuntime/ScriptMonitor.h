// Locks on script objects and atomic exchange of reference fields, for script code that shares
// objects between threads. A lock is recursive and belongs to the thread that entered it.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace ScriptRuntime
{
// A null object raises the argument-null exception.
void MonitorEnter(Object* object);
// Raises SynchronizationLockException when the calling thread does not hold the lock.
void MonitorExit(Object* object);

class ScopedMonitor
{
public:
    explicit ScopedMonitor(Object* object) : m_Object(object) { MonitorEnter(object); }
    ~ScopedMonitor() { MonitorExit(m_Object); }
    ScopedMonitor(const ScopedMonitor&) = delete;
    ScopedMonitor& operator=(const ScopedMonitor&) = delete;

private:
    Object* m_Object;
};

// Stores value in the field when it holds comparand; returns what the field held before.
template<typename T>
T* CompareExchange(Ref<T>& field, T* value, T* comparand)
{
    T** slot = reinterpret_cast<T**>(&field);
    __atomic_compare_exchange_n(slot, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
static_assert(sizeof(Ref<Object>) == sizeof(Object*));
} // namespace ScriptRuntime
