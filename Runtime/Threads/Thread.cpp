#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
typedef int (*SetQosClassFunction)(pthread_attr_t*, unsigned int, int);
typedef int (*SetNameFunction)(pthread_t, const char*);

int SetQosClassNothing(pthread_attr_t*, unsigned int, int)
{
    return 0;
}

SetQosClassFunction s_SetQosClass = nullptr;

SetQosClassFunction GetSetQosClass()
{
    SetQosClassFunction function = __atomic_load_n(&s_SetQosClass, __ATOMIC_ACQUIRE);
    if (function == nullptr)
    {
        function = reinterpret_cast<SetQosClassFunction>(dlsym(RTLD_DEFAULT, "pthread_attr_set_qos_class_np"));
        if (function == nullptr)
            function = SetQosClassNothing;
        __atomic_store_n(&s_SetQosClass, function, __ATOMIC_RELEASE);
    }
    return function;
}

// Niceness runs the other way: the platform value here is the negated nice value, so that a
// larger value means a higher priority as in the priority table.
constexpr int kSchedulingMinimum = -19;
constexpr int kSchedulingMaximum = 20;

int ReadSchedulingValue(int kernelId)
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(kernelId));
    if (nice == -1 && errno != 0)
        return 0;
    return -nice;
}

void ReportError(const char* message, int line)
{
    DebugStringToFile(message, "", line, kLogModeError);
}

void ReportJoinResult(int result)
{
    if (result == 0)
        return;
    char message[64];
    snprintf(message, sizeof(message), "Error joining threads: %d", result);
    ReportError(message, 135);
}
}

Thread::Thread()
    : m_Thread()
    , m_HasThread(false)
    , m_DefaultPriority(0)
    , m_Processor(-1)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_TempAllocatorSize(kDefaultTempAllocatorSize)
    , m_Name(kMemThread)
    , m_KernelId(0)
{
}

Thread::~Thread()
{
}

void Thread::SetName(const char* name)
{
    m_Name.assign(name ? name : "");
}

uint32_t Thread::QosClassForPriority(int32_t priority)
{
    switch (priority)
    {
        case 0: return 0x09;
        case 1: return 0x11;
        case 4: return 0x19;
        case 5: return 0x21;
        default: return 0x15;
    }
}

int Thread::ComputeSchedulingPriority(int32_t priority, int minimum, int maximum, int defaultValue)
{
    switch (priority)
    {
        case 1: return defaultValue + (minimum - defaultValue) / 2;
        case 2: return defaultValue;
        case 4:
        case 5: return maximum;
        default: return minimum;
    }
}

int32_t Thread::PriorityFromGranted(int granted, int minimum, int maximum, int defaultValue, int32_t current)
{
    if (granted == minimum)
        return 0;
    if (granted == defaultValue + (minimum - defaultValue) / 2)
        return 1;
    if (granted == defaultValue)
        return 2;
    if (granted == maximum)
        return 4;
    return current;
}

timespec Thread::SleepDuration(double seconds)
{
    float single = static_cast<float>(seconds);
    long whole = single < 0.0f ? static_cast<long>(single - 0.99999994f) : static_cast<long>(std::floor(single));
    long micro = static_cast<long>((seconds - static_cast<double>(whole)) * 1000000.0);
    timespec duration;
    duration.tv_sec = whole;
    duration.tv_nsec = micro * 1000;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec duration = SleepDuration(seconds);
    nanosleep(&duration, nullptr);
}

void Thread::ShortenPlatformName(const char* name, char* out, size_t outSize)
{
    if (outSize == 0)
        return;
    size_t limit = outSize - 1 < kPlatformNameLength ? outSize - 1 : kPlatformNameLength;
    size_t length = strlen(name);
    if (length <= limit)
    {
        memcpy(out, name, length + 1);
        return;
    }
    // Keep the trailing " <number>" whole: it tells the workers of one pool apart.
    size_t suffixStart = length;
    while (suffixStart > 0 && name[suffixStart - 1] >= '0' && name[suffixStart - 1] <= '9')
        --suffixStart;
    if (suffixStart > 0 && suffixStart < length && name[suffixStart - 1] == ' ')
        --suffixStart;
    else
        suffixStart = length;
    // Leading words shrink to their initials ("Background Job.Worker 15" -> "BJob.Worker 15").
    size_t lastWord = 0;
    for (size_t i = 0; i < suffixStart; ++i)
        if (name[i] == ' ')
            lastWord = i + 1;
    char shortened[256];
    size_t used = 0;
    bool atWordStart = true;
    for (size_t i = 0; i < lastWord && used < sizeof(shortened) - 1; ++i)
    {
        if (name[i] == ' ')
            atWordStart = true;
        else if (atWordStart)
        {
            shortened[used++] = name[i];
            atWordStart = false;
        }
    }
    size_t suffixLength = length - suffixStart;
    if (suffixLength > limit)
        suffixLength = limit;
    size_t headRoom = limit - suffixLength;
    size_t headLength = used + (suffixStart - lastWord);
    if (headLength > headRoom)
        headLength = headRoom;
    for (size_t i = lastWord; used < headLength; ++i)
        shortened[used++] = name[i];
    memcpy(out, shortened, headLength);
    memcpy(out + headLength, name + length - suffixLength, suffixLength);
    out[headLength + suffixLength] = '\0';
}

bool Thread::IsCurrentThread() const
{
    // The kernel id is published by the thread itself, so this also works before the creator has
    // stored the platform handle.
    int kernelId = __atomic_load_n(&m_KernelId, __ATOMIC_ACQUIRE);
    return kernelId != 0 && kernelId == static_cast<int>(syscall(SYS_gettid));
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_RELAXED);
    m_EntryPoint = entry;
    m_UserData = userData;
    m_Processor = processor;
    __atomic_store_n(&m_KernelId, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attr, stackSize);
    else
        GetSetQosClass()(&attr, QosClassForPriority(GetPriority()), 0);

    int result = pthread_create(&m_Thread, &attr, RunThreadWrapper, this);
    pthread_attr_destroy(&attr);
    m_HasThread = result == 0;
    if (result != 0)
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    MemoryManagerInstance().ThreadInitialize(thread->m_TempAllocatorSize);

    int kernelId = static_cast<int>(syscall(SYS_gettid));
    thread->m_DefaultPriority = ReadSchedulingValue(kernelId);
    __atomic_store_n(&thread->m_KernelId, kernelId, __ATOMIC_SEQ_CST);
    if (thread->GetPriority() != kNormalPriority)
        thread->ApplyPriority();

    if (!thread->m_Name.empty())
    {
        SetNameFunction setName = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
        if (setName != nullptr)
        {
            char platformName[kPlatformNameLength + 1];
            ShortenPlatformName(thread->m_Name.c_str(), platformName, sizeof(platformName));
            setName(pthread_self(), platformName);
        }
    }

    void* result = thread->m_EntryPoint(thread->m_UserData);

    // The kernel may hand this id to a new thread once this one ends.
    __atomic_store_n(&thread->m_KernelId, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    MemoryManagerInstance().ThreadCleanup();
    return result;
}

void Thread::ApplyPriority()
{
    int kernelId = __atomic_load_n(&m_KernelId, __ATOMIC_SEQ_CST);
    if (kernelId == 0)
        return;
    int32_t priority = GetPriority();
    int current = ReadSchedulingValue(kernelId);
    int target = ComputeSchedulingPriority(priority, kSchedulingMinimum, kSchedulingMaximum, m_DefaultPriority);
    if (target != current)
        setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), -target);
    int granted = ReadSchedulingValue(kernelId);
    if (granted != target)
        __atomic_store_n(&m_Priority,
                         PriorityFromGranted(granted, kSchedulingMinimum, kSchedulingMaximum, m_DefaultPriority, priority),
                         __ATOMIC_RELEASE);
}

void Thread::SetPriority(int32_t priority)
{
    __atomic_store_n(&m_Priority, priority, __ATOMIC_SEQ_CST);
    if (IsRunning())
        ApplyPriority();
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitRequested, true, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();

    if (IsCurrentThread())
    {
        char message[256];
        snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", GetName());
        ReportError(message, 128);
        // The join fails; the handle is kept so that the owner can still join the thread once
        // it has ended instead of leaking it.
        ReportJoinResult(pthread_join(pthread_self(), nullptr));
        return;
    }
    if (m_HasThread)
        ReportJoinResult(pthread_join(m_Thread, nullptr));
    m_HasThread = false;
    m_Thread = pthread_t();
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}
