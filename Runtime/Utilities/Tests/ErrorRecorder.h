// Test helper: collects the messages of the errors logged while it lives.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

class ErrorRecorder
{
public:
    ErrorRecorder() { RegisterLogCallback(&ErrorRecorder::Record, this); }
    ~ErrorRecorder() { UnregisterLogCallback(&ErrorRecorder::Record, this); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    bool Contains(const std::string& part) const
    {
        for (const std::string& e : errors)
            if (e.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> errors;

private:
    static void Record(void* self, const LogEntry& entry, LogType type, bool)
    {
        if (type == kLogTypeError)
            static_cast<ErrorRecorder*>(self)->errors.push_back(entry.message);
    }
};
