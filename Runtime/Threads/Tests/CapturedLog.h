// Collects the reports logged while it lives, from any thread.
#pragma once

#include "Runtime/Logging/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

class CapturedLog
{
public:
    struct Entry
    {
        std::string message;
        std::string file;
        int line;
        uint32_t mode;
        int32_t instanceID;
    };

    CapturedLog() { RegisterLogCallback(&CapturedLog::Record, this); }
    ~CapturedLog() { UnregisterLogCallback(&CapturedLog::Record, this); }

    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

private:
    static void Record(void* self, const LogEntry& entry, LogType, bool)
    {
        CapturedLog* log = static_cast<CapturedLog*>(self);
        std::lock_guard<std::mutex> lock(log->m_Mutex);
        log->m_Entries.push_back(Entry{entry.message, entry.file, entry.line, entry.mode, entry.instanceID});
    }

    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};
