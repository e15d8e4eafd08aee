#include "PlatformDependent/iPhonePlayer/UncaughtException.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

#include "Runtime/Logging/Console.h"

namespace
{
// Death tests read the dying process's standard error.
bool ConsoleToStandardError(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return false;
}

[[noreturn]] void EarlierHandler()
{
    // The same exception reaches the handler installed before the shell's.
    try
    {
        std::rethrow_exception(std::current_exception());
    }
    catch (const std::exception& error)
    {
        fprintf(stderr, "earlier handler saw: %s\n", error.what());
    }
    fflush(stderr);
    _exit(3);
}

[[noreturn]] void ThrowUncaught()
{
    SetConsolePrintHook(ConsoleToStandardError);
    std::set_terminate(EarlierHandler);
    ShellInstallUncaughtExceptionHandler();
    ShellInstallUncaughtExceptionHandler(); // a second installation keeps the earlier handler
    try
    {
        throw std::runtime_error("out of range of the board");
    }
    catch (...)
    {
        std::terminate();
    }
}

TEST(UncaughtExceptionDeathTest, LogsThenReachesTheEarlierHandler)
{
    EXPECT_EXIT(ThrowUncaught(), ::testing::ExitedWithCode(3),
                "Uncaught exception: std::runtime_error: out of range of the board\n(.|\n)*earlier handler saw: out of range of the board");
}

[[noreturn]] void ThrowWithoutEarlierHandler()
{
    SetConsolePrintHook(ConsoleToStandardError);
    std::set_terminate(nullptr);
    ShellInstallUncaughtExceptionHandler();
    try
    {
        throw 7;
    }
    catch (...)
    {
        std::terminate();
    }
}

TEST(UncaughtExceptionDeathTest, WithoutAnEarlierHandlerTheProcessAborts)
{
    EXPECT_EXIT(ThrowWithoutEarlierHandler(), ::testing::KilledBySignal(SIGABRT), "Uncaught exception: int: \n");
}

TEST(UncaughtExceptionDeathTest, FatalTrapStopsWithATrapSignal)
{
    EXPECT_EXIT(ShellFatalTrap(), ::testing::KilledBySignal(SIGTRAP), "");
}
}
