// The console sink: printf-style text that goes to an optional hook (the application shell
// forwards it to the system log) and, unless the hook declines, to standard output.
#pragma once

#include <cstdarg>

// Console kinds handed to the hook with each piece of text: 0..3 come from log dispatch
// (see the mode bits in LogAssert.h), 5 from plain console printing.
enum ConsoleKind : int
{
    kConsoleKindPlain = 0,
    kConsoleKindAssert = 1,
    kConsoleKindWarning = 2,
    kConsoleKindLog = 3,
    kConsoleKindPrint = 5,
};

// Returns true when the text should also be written to standard output.
typedef bool (*ConsolePrintHook)(int consoleKind, const char* format, va_list args);

void SetConsolePrintHook(ConsolePrintHook hook);

void ConsoleVPrintf(int consoleKind, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text as separate console lines, each cut after maxLineLength bytes
// (-1 means 1023). Leading and repeated line breaks are skipped.
void ConsolePrintLines(const char* text, int maxLineLength = -1);
