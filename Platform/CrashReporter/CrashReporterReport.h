// The crash reporter's report of one crash: the signal, the loaded images, every thread's stack
// and what the engine stored with it (a managed exception, recent log lines, user metadata). The
// reporter keeps the report of the last crash as the pending report until the next launch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CrashReporterImage
{
    uint64_t baseAddress = 0;
    uint64_t size = 0;
    std::string name;
    std::string uuid;
};

struct CrashReporterThread
{
    uint32_t number = 0;
    bool crashed = false;
    std::vector<uint64_t> instructionPointers; // innermost frame first
};

struct CrashReporterLogMessage
{
    std::string message;
    uint64_t timestamp = 0;
    uint32_t frameCount = 0;
    int16_t type = 0;
};

struct CrashReporterReport
{
    std::string signalName;
    std::string signalCode;
    uint64_t signalAddress = 0;
    std::vector<CrashReporterImage> images;
    std::vector<CrashReporterThread> threads;
    bool hasManagedException = false;
    std::string exceptionType;
    std::string exceptionMessage;
    std::string exceptionStackTrace;
    std::vector<CrashReporterLogMessage> logMessages;
    std::vector<std::pair<std::string, std::string>> userMetadata;
};

// The pending report's file name inside the crash-report folder.
extern const char* const kCrashReporterPendingFileName;

// The report as text (first line "davor-crash-report 1", then one record per line).
std::string FormatCrashReporterReport(const CrashReporterReport& report);
// Parses text from FormatCrashReporterReport; false with a description of the first bad line.
bool ParseCrashReporterReport(const std::string& text, CrashReporterReport& report, std::string& error);
// Writes the pending report into the folder (created when missing); false when it cannot.
bool WritePendingCrashReport(const char* folder, const CrashReporterReport& report);
