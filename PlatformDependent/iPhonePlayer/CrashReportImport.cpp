#include "PlatformDependent/iPhonePlayer/CrashReportImport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Modules/CrashReporting/CloudCrashReport.h"
#include "Platform/CrashReporter/CrashReporterReport.h"
#include "PlatformDependent/iPhonePlayer/Paths.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr uint64_t kAddressMask = (uint64_t(1) << 36) - 1;

bool ReadWholeFile(const char* path, std::string& bytes, std::string& error)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
    {
        error = strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, count);
    bool failed = ferror(file) != 0;
    if (failed)
        error = "read error";
    fclose(file);
    return !failed;
}

CloudCrashReport* MakeRecord(const CrashReporterReport& report)
{
    CloudCrashReport* record = DAVOR_NEW(CloudCrashReport, kMemCrashReporter)();
    record->SetHasNativeCrash(true);
    NativeCrashRecord& crash = record->GetNativeCrash();
    crash.signal_name = report.signalName.c_str();
    crash.signal_code = report.signalCode.c_str();
    crash.signal_address = report.signalAddress;

    for (const CrashReporterThread& thread : report.threads)
    {
        CrashThreadRecord threadRecord;
        threadRecord.number = thread.number;
        threadRecord.crashed = thread.crashed;
        for (uint64_t address : thread.instructionPointers)
        {
            bool isFirstImage = false;
            const CrashReporterImage* image = FindImageForAddress(report, address, isFirstImage);
            CrashFrameRecord frame;
            frame.image_uuid = image != nullptr ? image->uuid.c_str() : "";
            frame.image_name = image != nullptr ? image->name.c_str() : "Unknown";
            frame.image_base_address = image != nullptr ? image->baseAddress : 0;
            frame.is_user_image = isFirstImage;
            frame.absolute_pc = address;
            frame.relative_pc = image != nullptr ? (address & kAddressMask) - image->baseAddress : 0;
            threadRecord.AddFrame(frame);
        }
        crash.AddThread(threadRecord);
    }

    if (report.hasManagedException)
        record->SetManagedException(report.exceptionType.c_str(), report.exceptionMessage.c_str(),
            report.exceptionStackTrace.c_str());

    record->ClearLogMessages();
    for (const CrashReporterLogMessage& message : report.logMessages)
        record->AddLogMessage(message.message.c_str(), message.timestamp, message.frameCount, message.type);
    record->ClearUserMetadata();
    for (const auto& entry : report.userMetadata)
        record->AddUserMetadata(entry.first.c_str(), entry.second.c_str());
    return record;
}
} // namespace

core::string CrashReportsFolder()
{
    const char* caches = ShellCachesPath();
    return caches != nullptr ? AppendPathName(caches, "CrashReports") : core::string();
}

CloudCrashReport* ProcessPendingCrashReport()
{
    return ProcessPendingCrashReportIn(CrashReportsFolder().c_str());
}

CloudCrashReport* ProcessPendingCrashReportIn(const char* folder)
{
    core::string path = AppendPathName(folder, kCrashReporterPendingFileName);
    FILE* probe = fopen(path.c_str(), "rb");
    if (probe == nullptr)
    {
        ConsolePrintf("CrashReporter: No pending report exists at %s\n", path.c_str());
        return nullptr;
    }
    fclose(probe);

    std::string bytes, error;
    if (!ReadWholeFile(path.c_str(), bytes, error))
    {
        ConsolePrintf("CrashReporter: failed to load crash report data: %s\n", error.c_str());
        return nullptr;
    }
    CrashReporterReport report;
    if (!ParseCrashReporterReport(bytes, report, error))
    {
        ConsolePrintf("CrashReporter: Could not parse crash report: %s\n", error.c_str());
        return nullptr;
    }

    CloudCrashReport* record = MakeRecord(report);
    if (remove(path.c_str()) == 0)
        ConsolePrintf("CrashReporter: Successfully deleted pending crash report after sending it: %s\n", path.c_str());
    else
        ConsolePrintf("CrashReporter: Failed to delete pending crash report after sending it: %s - Error: %s\n",
            path.c_str(), strerror(errno));
    return record;
}

const CrashReporterImage* FindImageForAddress(const CrashReporterReport& report, uint64_t address, bool& isFirstImage)
{
    isFirstImage = false;
    address &= kAddressMask;
    for (size_t i = 0; i < report.images.size(); ++i)
    {
        const CrashReporterImage& image = report.images[i];
        if (address >= image.baseAddress && address - image.baseAddress < image.size)
        {
            isFirstImage = i == 0;
            return &image;
        }
    }
    return nullptr;
}
