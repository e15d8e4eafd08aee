// An engine thread: runs one entry function on a new platform thread with a name, a priority
// and its own temporary allocator, and can be asked to quit and joined. Also the thread sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/CurrentThread.h"

// Priorities: 0 background (lowest), 1 utility, 2 default, 3 low, 4 user-initiated,
// 5 user-interactive (highest).
enum ThreadPriority : int32_t
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kLowPriority = 3,
    kAboveNormalPriority = 4,
    kHighestPriority = 5,
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    static constexpr size_t kDefaultTempAllocatorSize = 65536;
    // Platform thread names are limited to this many characters.
    static constexpr size_t kPlatformNameLength = 15;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // `stackSize` 0 takes the platform default; `processor` -1 means any processor.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_ACQUIRE); }
    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_ACQUIRE); }

    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return __atomic_load_n(&m_Priority, __ATOMIC_ACQUIRE); }

    // Set before Run. The full name is what the engine reports; the platform gets a short form.
    void SetName(const char* name);
    const char* GetName() const { return m_Name.c_str(); }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    bool IsCurrentThread() const;

    static void Sleep(double seconds);

    // The whole seconds and nanoseconds that Sleep asks the platform for.
    static timespec SleepDuration(double seconds);
    // The platform scheduling value for `priority`, given the range and the thread's default.
    static int ComputeSchedulingPriority(int32_t priority, int minimum, int maximum, int defaultValue);
    // The priority that a granted platform value corresponds to; `current` when none does.
    static int32_t PriorityFromGranted(int granted, int minimum, int maximum, int defaultValue, int32_t current);
    // The quality-of-service class requested at creation for `priority`.
    static uint32_t QosClassForPriority(int32_t priority);
    // A name of at most kPlatformNameLength characters that keeps the trailing worker number.
    static void ShortenPlatformName(const char* name, char* out, size_t outSize);

private:
    static void* RunThreadWrapper(void* thread);
    void ApplyPriority();

    pthread_t m_Thread;
    bool m_HasThread;
    int m_DefaultPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    bool m_Running;
    bool m_QuitRequested;
    int32_t m_Priority;
    size_t m_TempAllocatorSize;
    core::string m_Name;
    // The kernel id of the running thread (0 until it has started); priorities are per id.
    int m_KernelId;
};
