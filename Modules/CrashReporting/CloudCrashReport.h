// The crash-report record sent for a managed exception or for a native crash of an earlier run:
// the crash or exception itself, recent log lines and user metadata, with the limits the
// crash-report service accepts. (Its JSON form comes with the engine's JSON writer.)
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ManagedExceptionRecord
{
    static constexpr size_t kMaxMessageLength = 1024;
    static constexpr size_t kMaxStackTraceLength = 65535;

    core::string type;
    core::string message;
    core::string stack_trace;
};

struct CrashFrameRecord
{
    core::string image_uuid;
    core::string image_name;
    uint64_t image_base_address = 0;
    core::string pdb_name;
    bool is_user_image = false;
    uint64_t absolute_pc = 0;
    uint64_t relative_pc = 0;
    bool managed = false;
    core::string managed_frame_desc;
};

struct CrashThreadRecord
{
    static constexpr size_t kMaxFrames = 2048;

    // Appends a copy; false and nothing added when the thread already holds kMaxFrames frames.
    bool AddFrame(const CrashFrameRecord& frame);

    uint32_t number = 0;
    core::string name;
    bool crashed = false;
    dynamic_array<CrashFrameRecord> frames;
};

struct NativeCrashRecord
{
    static constexpr size_t kMaxThreads = 1024;

    // Appends a copy; false and nothing added when kMaxThreads threads are already present.
    bool AddThread(const CrashThreadRecord& thread);

    core::string signal_name;
    core::string signal_code;
    uint64_t signal_address = 0;
    uint64_t signal_pc = 0;
    dynamic_array<CrashThreadRecord> threads;
};

struct CrashLogRecord
{
    static constexpr size_t kMaxMessageLength = 1024;

    core::string message;
    uint64_t ts = 0;
    uint32_t frame = 0;
    int16_t type = 0;
};

struct CrashMetadataRecord
{
    core::string key;
    core::string value;
};

class CloudCrashReport
{
public:
    // Counter 1 and a new report id; everything else empty.
    CloudCrashReport();

    // Copies the texts, cutting the message and stack trace to their limits, and marks the
    // record as carrying a managed exception.
    void SetManagedException(const char* type, const char* message, const char* stackTrace);
    bool HasManagedException() const { return m_HasManagedException; }
    const ManagedExceptionRecord& GetManagedException() const { return m_ManagedException; }

    NativeCrashRecord& GetNativeCrash() { return m_NativeCrash; }
    const NativeCrashRecord& GetNativeCrash() const { return m_NativeCrash; }
    bool HasNativeCrash() const { return m_HasNativeCrash; }
    void SetHasNativeCrash(bool value) { m_HasNativeCrash = value; }

    void ClearLogMessages() { m_LogMessages.clear(); }
    // The message is cut to its limit.
    void AddLogMessage(const char* message, uint64_t timestamp, uint32_t frame, int16_t type);
    const dynamic_array<CrashLogRecord>& GetLogMessages() const { return m_LogMessages; }

    void ClearUserMetadata() { m_UserMetadata.clear(); }
    void AddUserMetadata(const char* key, const char* value);
    const dynamic_array<CrashMetadataRecord>& GetUserMetadata() const { return m_UserMetadata; }

    const core::string& GetClientReportId() const { return m_ClientReportId; }
    uint32_t GetCounter() const { return m_Counter; }
    void SetCounter(uint32_t counter) { m_Counter = counter; }

private:
    core::string m_ClientReportId;
    uint32_t m_Counter = 1;
    bool m_HasManagedException = false;
    bool m_HasNativeCrash = false;
    ManagedExceptionRecord m_ManagedException;
    NativeCrashRecord m_NativeCrash;
    dynamic_array<CrashLogRecord> m_LogMessages;
    dynamic_array<CrashMetadataRecord> m_UserMetadata;
};
