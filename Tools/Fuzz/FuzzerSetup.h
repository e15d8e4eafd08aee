// Start-up shared by the fuzz harnesses: the calling thread becomes the engine's main thread, and
// the console stays quiet, since refused inputs log on every run.
#pragma once

#include <cstdarg>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CoreModuleRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Threads/CurrentThread.h"

inline bool SilenceFuzzerConsole(int, const char*, va_list)
{
    return true;
}

inline void StartFuzzerMainThread()
{
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    SetConsolePrintHook(SilenceFuzzerConsole);
}

// The main thread plus the object model with the core classes; `registerMore` adds a module's classes
// before the types are initialised.
inline void StartFuzzerObjectModel(void (*registerMore)() = nullptr)
{
    StartFuzzerMainThread();
    StaticInitRegistry::InitializeAll();
    RegisterCoreModuleClasses();
    if (registerMore != nullptr)
        registerMore();
    TypeRegistry::InitializeAllTypes();
}
