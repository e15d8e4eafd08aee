#include "Runtime/Threads/CurrentThread.h"

#include <sched.h>

namespace
{
pthread_t s_MainThreadID;
bool s_MainThreadRecorded = false;
}

namespace CurrentThread
{
ThreadId GetID()
{
    return pthread_self();
}

bool EqualsID(ThreadId id)
{
    return pthread_equal(id, pthread_self()) != 0;
}

void Yield()
{
    sched_yield();
}
}

void SetCurrentThreadAsMainThread()
{
    s_MainThreadID = pthread_self();
    __atomic_store_n(&s_MainThreadRecorded, true, __ATOMIC_RELEASE);
}

bool CurrentThreadIsMainThread()
{
    return __atomic_load_n(&s_MainThreadRecorded, __ATOMIC_ACQUIRE) && pthread_equal(s_MainThreadID, pthread_self()) != 0;
}

void ClearMainThreadID()
{
    __atomic_store_n(&s_MainThreadRecorded, false, __ATOMIC_RELEASE);
}

void ThreadYieldProcessor()
{
    sched_yield();
}
