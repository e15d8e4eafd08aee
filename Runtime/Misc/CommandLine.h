// The process arguments the engine was started with, the questions asked about them (options
// and their values) and the run modes derived from them.
#pragma once

#include <span>

// Stores the arguments (borrowed, not copied), sets the run-mode flags and applies the forced
// stack-trace options of the log. Called once at start-up with the process arguments.
void SetupArgv(int argc, const char* const* argv);
int GetArgc();
const char* const* GetArgv();

// True when some argument is "-" followed by the name, ignoring ASCII case.
bool HasCommandLineOption(const char* name);
// The arguments after the first match of the option, up to an empty argument or one that starts
// with '-' and a non-digit ("-" alone and negative numbers are values). Empty when absent or last.
std::span<const char* const> GetValuesForCommandLineOption(const char* name);
// The first of those values, or the empty text.
const char* GetFirstValueForCommandLineOption(const char* name);

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
bool IsHeadless();
// False in batch mode, automated runs and test runs.
bool IsHumanControllingUs();
