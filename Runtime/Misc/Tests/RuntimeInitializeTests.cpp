#include "Runtime/Misc/RuntimeInitialize.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/RuntimeStatic.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
struct Probe
{
    Probe() { ++s_Alive; }
    ~Probe() { --s_Alive; }
    static inline int s_Alive = 0;
};
RuntimeStatic<Probe> s_Probe(kMemUtility);

int g_HandlerCalls = 0;
void CountingHandler(LogType, const char*, va_list)
{
    ++g_HandlerCalls;
}

bool Quiet(int, const char*, va_list)
{
    return false;
}
}

// Start and cleanup change process-wide state, so they run in a child process.
TEST(RuntimeInitializeDeathTest, StartsOnceAndCleansUpInReverse)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Quiet);
            int failures = 0;
            failures += !InitializeRuntime();
            failures += InitializeRuntime(); // a second start does nothing
            failures += !IsRuntimeInitialized();
            failures += !CurrentThreadIsMainThread();
            failures += s_Probe.Get() == nullptr || Probe::s_Alive != 1;

            GetFileSystem().SetCurrentDirectory("/somewhere");
            RegisterLogHandler(CountingHandler);
            LogString("through the handler");
            failures += g_HandlerCalls != 1;

            CleanupRuntime();
            failures += IsRuntimeInitialized();
            failures += s_Probe.Get() != nullptr || Probe::s_Alive != 0;
            failures += !GetFileSystem().GetCurrentDirectory().empty();
            LogString("no handler any more");
            failures += g_HandlerCalls != 1;
            CleanupRuntime(); // only once after a start
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
