// Process-wide last-chance services of the shell: a handler that writes an exception nobody
// caught to the log (then hands it to whatever handler was installed before), and a trap that
// stops the process on the spot once an unrecoverable error has been recorded.
#pragma once

#include <exception>

// Keeps the termination handler installed so far and installs the shell's own. Called first
// thing at start-up, before other threads exist.
void ShellInstallUncaughtExceptionHandler();
// Logs "Uncaught exception: <name>: <reason>\n<call stack>" for the exception, then calls the
// handler kept at installation, if any. A null exception logs the termination without one.
void ShellUncaughtExceptionHandler(std::exception_ptr exception);
// Stops the process with a breakpoint trap (SIGTRAP) unless a debugger catches it.
[[noreturn]] void ShellFatalTrap();
