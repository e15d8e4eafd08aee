// The main of every test executable. Runtime start-up for tests is added here as the
// start/cleanup services grow, so that every suite runs on an initialised runtime.
#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"

int main(int argc, char** argv)
{
    // The start of InitializeRuntime without creating the runtime statics: tests of the static
    // registry expect to find it untouched, and tests that need the statics create them.
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    // Reports with the break flag (a full callback list, a failed allocation) are counted
    // rather than stopping the test process; a test that wants the stop restores the default.
    SetLogBreakPolicy(RecordLogBreak);
    return RUN_ALL_TESTS();
}
