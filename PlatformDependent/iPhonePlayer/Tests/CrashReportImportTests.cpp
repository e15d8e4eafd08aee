#include "PlatformDependent/iPhonePlayer/CrashReportImport.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Modules/CrashReporting/CloudCrashReport.h"
#include "Platform/CrashReporter/CrashReporterReport.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Console.h"

namespace
{
std::vector<std::string> s_Console;

bool RecordConsole(int, const char* format, va_list args)
{
    char line[2048];
    vsnprintf(line, sizeof(line), format, args);
    s_Console.push_back(line);
    return false;
}

CrashReporterReport SampleReport()
{
    CrashReporterReport report;
    report.signalName = "SIGSEGV";
    report.signalCode = "SEGV_MAPERR";
    report.signalAddress = 0x10;
    report.images = {{0x100000, 0x10000, "davor-player", "0a1b2c3d"}, {0x200000, 0x1000, "libc.so.6", ""}};
    CrashReporterThread crashed;
    crashed.number = 0;
    crashed.crashed = true;
    // The second address carries bits above bit 35 but its low bits fall in the first image.
    crashed.instructionPointers = {0x100040, (uint64_t(0xab) << 40) | 0x100080, 0x200010, 0x900000};
    CrashReporterThread idle;
    idle.number = 3;
    idle.instructionPointers = {0x200020};
    report.threads = {crashed, idle};
    report.logMessages = {{"first line\nwith a break", 1700000000000ull, 42, 3}, {"", 5, 0, -1}};
    report.userMetadata = {{"level", "stadium 2"}, {"key with spaces", "x\\y"}, {"", "empty key"}};
    return report;
}

class CrashReportImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor-crash-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        s_Console.clear();
        SetConsolePrintHook(RecordConsole);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        std::filesystem::remove_all(m_Folder);
    }
    std::string PendingPath() const { return m_Folder + "/" + kCrashReporterPendingFileName; }

    std::string m_Folder;
};

TEST(CrashReporterReport, TextRoundTripKeepsEveryField)
{
    CrashReporterReport report = SampleReport();
    report.hasManagedException = true;
    report.exceptionType = "NullReferenceException";
    report.exceptionMessage = "Object reference not set";
    report.exceptionStackTrace = "Pitcher.Throw ()\nGame.Update ()";
    CrashReporterReport parsed;
    std::string error;
    ASSERT_TRUE(ParseCrashReporterReport(FormatCrashReporterReport(report), parsed, error)) << error;
    EXPECT_EQ(report.signalName, parsed.signalName);
    EXPECT_EQ(report.signalCode, parsed.signalCode);
    EXPECT_EQ(report.signalAddress, parsed.signalAddress);
    ASSERT_EQ(2u, parsed.images.size());
    EXPECT_EQ("libc.so.6", parsed.images[1].name);
    EXPECT_EQ("", parsed.images[1].uuid);
    ASSERT_EQ(2u, parsed.threads.size());
    EXPECT_EQ(report.threads[0].instructionPointers, parsed.threads[0].instructionPointers);
    EXPECT_TRUE(parsed.threads[0].crashed);
    EXPECT_EQ(3u, parsed.threads[1].number);
    EXPECT_TRUE(parsed.hasManagedException);
    EXPECT_EQ(report.exceptionStackTrace, parsed.exceptionStackTrace);
    ASSERT_EQ(2u, parsed.logMessages.size());
    EXPECT_EQ(report.logMessages[0].message, parsed.logMessages[0].message);
    EXPECT_EQ(-1, parsed.logMessages[1].type);
    EXPECT_EQ(report.userMetadata, parsed.userMetadata);
}

TEST(CrashReporterReport, MalformedTextIsRefusedWithItsLine)
{
    const char* const cases[] = {
        "",
        "some other file\n",
        "davor-crash-report 1\n",                              // no signal
        "davor-crash-report 1\nsignal zz SIGSEGV x\n",         // bad address
        "davor-crash-report 1\nsignal 0 SIGSEGV x\nframe 10\n", // frame before any thread
        "davor-crash-report 1\nsignal 0 SIGSEGV x\nthread 1 2\n",
        "davor-crash-report 1\nsignal 0 SIGSEGV x\nlog 1 2 99999 text\n",
        "davor-crash-report 1\nsignal 0 SIGSEGV x\nmeta key bad\\qescape\n",
        "davor-crash-report 1\nsignal 0 SIGSEGV x\nunknown record\n",
    };
    for (const char* text : cases)
    {
        CrashReporterReport report;
        std::string error;
        EXPECT_FALSE(ParseCrashReporterReport(text, report, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(CrashReportImport, ImagesAreMatchedOnTheLow36Bits)
{
    CrashReporterReport report = SampleReport();
    bool first = false;
    const CrashReporterImage* image = FindImageForAddress(report, (uint64_t(1) << 36) | 0x100004, first);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ("davor-player", image->name);
    EXPECT_TRUE(first);
    image = FindImageForAddress(report, 0x200fff, first);
    ASSERT_NE(nullptr, image);
    EXPECT_FALSE(first);
    EXPECT_EQ(nullptr, FindImageForAddress(report, 0x201000, first)); // end is outside the range
    EXPECT_FALSE(first);
}

TEST_F(CrashReportImportTest, NoPendingReportPrintsOneLineEveryTime)
{
    for (int launch = 0; launch < 2; ++launch)
    {
        s_Console.clear();
        EXPECT_EQ(nullptr, ProcessPendingCrashReportIn(m_Folder.c_str()));
        ASSERT_EQ(1u, s_Console.size());
        EXPECT_EQ("CrashReporter: No pending report exists at " + PendingPath() + "\n", s_Console[0]);
    }
}

TEST_F(CrashReportImportTest, PendingReportBecomesARecordAndIsDeleted)
{
    ASSERT_TRUE(WritePendingCrashReport(m_Folder.c_str(), SampleReport()));
    CloudCrashReport* record = ProcessPendingCrashReportIn(m_Folder.c_str());
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(std::filesystem::exists(PendingPath()));
    ASSERT_EQ(1u, s_Console.size());
    EXPECT_EQ("CrashReporter: Successfully deleted pending crash report after sending it: " + PendingPath() + "\n",
        s_Console[0]);

    EXPECT_TRUE(record->HasNativeCrash());
    EXPECT_FALSE(record->HasManagedException());
    EXPECT_TRUE(record->GetManagedException().type.empty());
    const NativeCrashRecord& crash = record->GetNativeCrash();
    EXPECT_STREQ("SIGSEGV", crash.signal_name.c_str());
    EXPECT_STREQ("SEGV_MAPERR", crash.signal_code.c_str());
    EXPECT_EQ(0x10u, crash.signal_address);
    ASSERT_EQ(2u, crash.threads.size());
    const CrashThreadRecord& thread = crash.threads[0];
    EXPECT_TRUE(thread.crashed);
    EXPECT_TRUE(thread.name.empty());
    ASSERT_EQ(4u, thread.frames.size());
    EXPECT_STREQ("0a1b2c3d", thread.frames[0].image_uuid.c_str());
    EXPECT_EQ(0x100000u, thread.frames[0].image_base_address);
    EXPECT_EQ(0x40u, thread.frames[0].relative_pc);
    EXPECT_TRUE(thread.frames[0].is_user_image);
    EXPECT_EQ(0x80u, thread.frames[1].relative_pc);
    EXPECT_STREQ("libc.so.6", thread.frames[2].image_name.c_str());
    EXPECT_FALSE(thread.frames[2].is_user_image);
    EXPECT_STREQ("Unknown", thread.frames[3].image_name.c_str());
    EXPECT_EQ(0u, thread.frames[3].image_base_address);
    EXPECT_EQ(0u, thread.frames[3].relative_pc);
    EXPECT_EQ(0x900000u, thread.frames[3].absolute_pc);
    ASSERT_EQ(2u, record->GetLogMessages().size());
    EXPECT_EQ(42u, record->GetLogMessages()[0].frame);
    ASSERT_EQ(3u, record->GetUserMetadata().size());
    EXPECT_STREQ("key with spaces", record->GetUserMetadata()[1].key.c_str());
    EXPECT_STREQ("x\\y", record->GetUserMetadata()[1].value.c_str());
    DAVOR_DELETE(record, kMemCrashReporter);
}

TEST_F(CrashReportImportTest, AManagedExceptionTravelsWithTheCrash)
{
    CrashReporterReport report = SampleReport();
    report.hasManagedException = true;
    report.exceptionType = "InvalidOperationException";
    report.exceptionMessage = std::string(1500, 'm');
    report.exceptionStackTrace = std::string(70000, 's');
    ASSERT_TRUE(WritePendingCrashReport(m_Folder.c_str(), report));
    CloudCrashReport* record = ProcessPendingCrashReportIn(m_Folder.c_str());
    ASSERT_NE(nullptr, record);
    EXPECT_TRUE(record->HasManagedException());
    EXPECT_STREQ("InvalidOperationException", record->GetManagedException().type.c_str());
    EXPECT_EQ(1024u, record->GetManagedException().message.size());
    EXPECT_EQ(65535u, record->GetManagedException().stack_trace.size());
    DAVOR_DELETE(record, kMemCrashReporter);
}

TEST_F(CrashReportImportTest, AnUnparsableReportStaysInPlace)
{
    FILE* file = fopen(PendingPath().c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs("davor-crash-report 1\nsignal 0 SIGBUS x\nthread one 0\n", file);
    fclose(file);
    EXPECT_EQ(nullptr, ProcessPendingCrashReportIn(m_Folder.c_str()));
    ASSERT_EQ(1u, s_Console.size());
    EXPECT_EQ("CrashReporter: Could not parse crash report: malformed line 3\n", s_Console[0]);
    EXPECT_TRUE(std::filesystem::exists(PendingPath()));
}

TEST(CloudCrashReport, LimitsAndDefaults)
{
    CloudCrashReport report;
    EXPECT_EQ(1u, report.GetCounter());
    EXPECT_EQ(32u, report.GetClientReportId().size());
    EXPECT_NE(report.GetClientReportId(), CloudCrashReport().GetClientReportId());
    EXPECT_FALSE(report.HasNativeCrash());
    EXPECT_FALSE(report.HasManagedException());

    CrashThreadRecord thread;
    CrashFrameRecord frame;
    for (size_t i = 0; i < CrashThreadRecord::kMaxFrames; ++i)
        ASSERT_TRUE(thread.AddFrame(frame));
    EXPECT_FALSE(thread.AddFrame(frame));
    EXPECT_EQ(2048u, thread.frames.size());

    NativeCrashRecord crash;
    CrashThreadRecord empty;
    for (size_t i = 0; i < NativeCrashRecord::kMaxThreads; ++i)
        ASSERT_TRUE(crash.AddThread(empty));
    EXPECT_FALSE(crash.AddThread(empty));
    EXPECT_EQ(1024u, crash.threads.size());

    report.AddLogMessage(std::string(1500, 'x').c_str(), 1, 2, 3);
    EXPECT_EQ(1024u, report.GetLogMessages()[0].message.size());
}
} // namespace
