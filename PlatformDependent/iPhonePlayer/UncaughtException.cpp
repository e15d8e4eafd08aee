#include "PlatformDependent/iPhonePlayer/UncaughtException.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <string>
#include <typeinfo>

#include "Runtime/Logging/Console.h"

namespace
{
std::terminate_handler s_PreviousHandler = nullptr;

// The standard library calls this for any exception that leaves a thread's entry point.
[[noreturn]] void TerminateHandler()
{
    ShellUncaughtExceptionHandler(std::current_exception());
    abort();
}

std::string Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    free(readable);
    return result;
}

std::string CallStackSymbols()
{
    void* frames[64];
    int count = backtrace(frames, 64);
    std::string text;
    char** symbols = backtrace_symbols(frames, count);
    if (symbols == nullptr)
        return text;
    for (int i = 0; i < count; ++i)
    {
        text += symbols[i];
        text += '\n';
    }
    free(symbols);
    return text;
}
} // namespace

void ShellInstallUncaughtExceptionHandler()
{
    std::terminate_handler current = std::get_terminate();
    // Installing twice must not make the shell's handler call itself.
    if (current != TerminateHandler)
        s_PreviousHandler = current;
    std::set_terminate(TerminateHandler);
}

void ShellUncaughtExceptionHandler(std::exception_ptr exception)
{
    std::string name = "unknown";
    std::string reason;
    if (exception)
    {
        try
        {
            std::rethrow_exception(exception);
        }
        catch (const std::exception& error)
        {
            name = Demangle(typeid(error).name());
            reason = error.what();
        }
        catch (...)
        {
            if (const std::type_info* type = abi::__cxa_current_exception_type())
                name = Demangle(type->name());
        }
    }
    ConsolePrintf("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    if (s_PreviousHandler != nullptr)
        s_PreviousHandler();
}

void ShellFatalTrap()
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#elif defined(__aarch64__)
    __asm__ volatile("brk #1");
#else
    raise(SIGTRAP);
#endif
    // A debugger may step past the trap; the process still must not go on.
    abort();
}
