// Import of the crash reporter's pending report at start-up: the report of a crash in an earlier
// run becomes the engine's crash-report record, and the pending file is removed.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class CloudCrashReport;
struct CrashReporterReport;
struct CrashReporterImage;

// "CrashReports" inside the application's caches folder; empty without a caches folder.
core::string CrashReportsFolder();

// A new record (label "CrashReporter", the caller frees it with DAVOR_DELETE) from the pending
// report in CrashReportsFolder, or null when there is none or it cannot be read or parsed.
CloudCrashReport* ProcessPendingCrashReport();
// The same for the pending report in the given folder.
CloudCrashReport* ProcessPendingCrashReportIn(const char* folder);

// The report's image whose range holds the address's low 36 bits, or null; isFirstImage tells
// whether it is the report's first image.
const CrashReporterImage* FindImageForAddress(const CrashReporterReport& report, uint64_t address, bool& isFirstImage);
