#include "Platform/ScriptRuntime/ScriptMonitor.h"

#include <cerrno>
#include <pthread.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/Mutex.h"

namespace ScriptRuntime
{
namespace
{
// Objects never move, so a lock is found by the object's address. The address is kept inverted:
// this table must not keep its objects alive.
struct MonitorEntry
{
    uintptr_t hiddenObject = 0;
    int users = 0;
    pthread_mutex_t mutex;
};

Mutex s_MonitorLock;
dynamic_array<MonitorEntry*>* s_Monitors = nullptr;

MonitorEntry* Find(uintptr_t hidden)
{
    if (s_Monitors == nullptr)
        return nullptr;
    for (MonitorEntry* entry : *s_Monitors)
        if (entry->hiddenObject == hidden)
            return entry;
    return nullptr;
}

void Release(MonitorEntry* entry)
{
    Mutex::AutoLock lock(s_MonitorLock);
    if (--entry->users > 0)
        return;
    for (size_t i = 0; i < s_Monitors->size(); ++i)
        if ((*s_Monitors)[i] == entry)
        {
            (*s_Monitors)[i] = s_Monitors->back();
            s_Monitors->pop_back();
            break;
        }
    pthread_mutex_destroy(&entry->mutex);
    DAVOR_DELETE(entry, kMemScriptingNativeRuntime);
}
} // namespace

void MonitorEnter(Object* object)
{
    if (object == nullptr)
        Raise(NewArgumentNullException("obj"));
    const uintptr_t hidden = ~reinterpret_cast<uintptr_t>(object);
    MonitorEntry* entry;
    {
        Mutex::AutoLock lock(s_MonitorLock);
        if (s_Monitors == nullptr)
            s_Monitors = DAVOR_NEW(dynamic_array<MonitorEntry*>, kMemScriptingNativeRuntime)(kMemScriptingNativeRuntime);
        entry = Find(hidden);
        if (entry == nullptr)
        {
            entry = DAVOR_NEW(MonitorEntry, kMemScriptingNativeRuntime)();
            entry->hiddenObject = hidden;
            pthread_mutexattr_t attributes;
            pthread_mutexattr_init(&attributes);
            pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
            pthread_mutex_init(&entry->mutex, &attributes);
            pthread_mutexattr_destroy(&attributes);
            s_Monitors->push_back(entry);
        }
        // Counted before waiting, so the entry outlives every thread queued on it.
        ++entry->users;
    }
    pthread_mutex_lock(&entry->mutex);
}

void MonitorExit(Object* object)
{
    if (object == nullptr)
        Raise(NewArgumentNullException("obj"));
    MonitorEntry* entry;
    {
        Mutex::AutoLock lock(s_MonitorLock);
        entry = Find(~reinterpret_cast<uintptr_t>(object));
    }
    if (entry == nullptr || pthread_mutex_unlock(&entry->mutex) == EPERM)
        RaiseException("System.Threading", "SynchronizationLockException", "Object synchronization method was called from an unsynchronized block of code.");
    Release(entry);
}
} // namespace ScriptRuntime
