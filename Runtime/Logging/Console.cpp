#include "Runtime/Logging/Console.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Set once by the shell at launch, read from any logging thread.
std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};

constexpr int kDefaultMaxLineLength = 1023;

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsolePrintHook.store(hook, std::memory_order_release);
}

void ConsoleVPrintf(int consoleKind, const char* format, va_list args)
{
    ConsolePrintHook hook = s_ConsolePrintHook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        // The hook consumes its own copy so that the arguments stay usable for stdout.
        va_list hookArgs;
        va_copy(hookArgs, args);
        bool alsoToStdout = hook(consoleKind, format, hookArgs);
        va_end(hookArgs);
        if (!alsoToStdout)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(kConsoleKindPrint, format, args);
    va_end(args);
}

void ConsolePrintLines(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    size_t maxLength = maxLineLength < 0 ? kDefaultMaxLineLength : static_cast<size_t>(maxLineLength);
    if (maxLength == 0)
        maxLength = kDefaultMaxLineLength;

    char stackPiece[kDefaultMaxLineLength + 1];
    char* piece = stackPiece;
    if (maxLength > kDefaultMaxLineLength)
        piece = static_cast<char*>(DAVOR_MALLOC(kMemString, maxLength + 1));

    const char* p = text;
    while (IsLineBreak(*p))
        ++p;
    while (*p != '\0')
    {
        size_t length = 0;
        while (length < maxLength && p[length] != '\0' && !IsLineBreak(p[length]))
            ++length;
        memcpy(piece, p, length);
        piece[length] = '\0';
        ConsolePrintf("%s\n", piece);
        p += length;
        // A piece cut at the maximum continues right after the cut.
        if (IsLineBreak(*p))
        {
            while (IsLineBreak(*p))
                ++p;
        }
    }

    if (piece != stackPiece)
        DAVOR_FREE(kMemString, piece);
}
