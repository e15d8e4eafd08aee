// The one background loader: performs queued load operations one at a time on the thread
// "DavorPreload" and completes them on the main thread, in the order the thread took them,
// within a per-frame time budget.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadManagerOperation;
namespace ScriptRuntime
{
struct Domain;
}

class PreloadManager
{
public:
    enum IntegrateFlags : int
    {
        // Completes regardless of activation and never starts the thread (stopping).
        kIntegrateStopping = 1 << 0,
        // Completes regardless of activation (waiting for everything).
        kIntegrateForceComplete = 1 << 1,
    };

    static constexpr int kUnlimitedBudgetMs = 2147483647;
    static constexpr size_t kThreadTempAllocatorSize = 256 * 1024;
    static constexpr int32_t kThreadPriority = 1;

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread. Takes a reference for the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread, once per frame.
    void UpdatePreloading();
    // Main thread; completes every operation, also those that refuse activation.
    void WaitForAllOperations();
    bool HasPendingOperations();
    // Lets the running operation finish and complete, cancels the ones never started.
    void Stop();

    // Main thread: one step of completing the oldest taken operation; true when it completed.
    bool IntegrateStep(int flags, int budgetMs);
    void StartThreadIfNeeded(int flags);

    Thread& GetThread() { return m_Thread; }
    // The per-frame main-thread budget for the preload thread's priority.
    static int GetIntegrationBudgetMs(int32_t threadPriority);

private:
    static void* ThreadEntry(void* userData);
    void ThreadLoop();
    PreloadManagerOperation* TakeNextOperation();

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueLock;
    dynamic_array<PreloadManagerOperation*> m_QueuedOperations;
    dynamic_array<PreloadManagerOperation*> m_IntegratingOperations;
    // Captured on the main thread when the thread starts; the thread attaches with it.
    ScriptRuntime::Domain* m_ScriptDomain = nullptr;
};

// Created on first use, thread idle until work arrives.
PreloadManager& GetPreloadManager();
// Null until first use.
PreloadManager* GetPreloadManagerPtr();
void StopPreloadManager();
void DestroyPreloadManager();

// Orders stored objects for reading: scripts first, then by file index and local identifier.
// With scriptsOnly the array keeps only the IDs whose stored class is "MonoScript".
void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids, bool scriptsOnly);

// The player-loop step "EarlyUpdate/UpdatePreloading".
void UpdatePreloadingStep();

// Monotonic ticks in nanoseconds, for the operations' stage times.
uint64_t GetPreloadTicks();
