// Small per-thread services: identity of the calling thread, the main-thread test, yielding
// the processor. The main thread is recorded once by engine start-up.
#pragma once

#include <pthread.h>

typedef pthread_t ThreadId;

namespace CurrentThread
{
ThreadId GetID();
// True when `id` names the calling thread.
bool EqualsID(ThreadId id);
// Gives up the processor (sched_yield).
void Yield();
}

// Records the calling thread as the main thread.
void SetCurrentThreadAsMainThread();
// True on the recorded main thread; false everywhere before it was recorded.
bool CurrentThreadIsMainThread();
// Forgets the recorded main thread.
void ClearMainThreadID();

void ThreadYieldProcessor();
