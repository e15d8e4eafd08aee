// Provisional dispatch to standard output until console logging is in place.
#include "Runtime/Logging/LogAssert.h"

#include <cstdio>

void LogMessage(const LogEntry& entry)
{
    fprintf(stdout, "%s\n", entry.message);
    fflush(stdout);
}

void DebugStringToFile(const char* message, const char* file, int line, uint32_t mode, int32_t instanceID)
{
    LogEntry entry;
    entry.message = message ? message : "";
    entry.file = file ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    LogMessage(entry);
}
