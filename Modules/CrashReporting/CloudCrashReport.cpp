#include "Modules/CrashReporting/CloudCrashReport.h"

#include <cstring>

#include "Runtime/Utilities/GUID.h"

namespace
{
core::string CutTo(const char* text, size_t limit)
{
    size_t length = text != nullptr ? strlen(text) : 0;
    return core::string(text != nullptr ? text : "", length < limit ? length : limit);
}
} // namespace

bool CrashThreadRecord::AddFrame(const CrashFrameRecord& frame)
{
    if (frames.size() >= kMaxFrames)
        return false;
    frames.push_back(frame);
    return true;
}

bool NativeCrashRecord::AddThread(const CrashThreadRecord& thread)
{
    if (threads.size() >= kMaxThreads)
        return false;
    threads.push_back(thread);
    return true;
}

CloudCrashReport::CloudCrashReport()
{
    GUID id;
    GenerateRandomGUID(id);
    m_ClientReportId = GUIDToString(id);
}

void CloudCrashReport::SetManagedException(const char* type, const char* message, const char* stackTrace)
{
    m_ManagedException.type = type != nullptr ? type : "";
    m_ManagedException.message = CutTo(message, ManagedExceptionRecord::kMaxMessageLength);
    m_ManagedException.stack_trace = CutTo(stackTrace, ManagedExceptionRecord::kMaxStackTraceLength);
    m_HasManagedException = true;
}

void CloudCrashReport::AddLogMessage(const char* message, uint64_t timestamp, uint32_t frame, int16_t type)
{
    CrashLogRecord& record = m_LogMessages.emplace_back();
    record.message = CutTo(message, CrashLogRecord::kMaxMessageLength);
    record.ts = timestamp;
    record.frame = frame;
    record.type = type;
}

void CloudCrashReport::AddUserMetadata(const char* key, const char* value)
{
    CrashMetadataRecord& record = m_UserMetadata.emplace_back();
    record.key = key;
    record.value = value;
}
