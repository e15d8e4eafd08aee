#include "Platform/CrashReporter/CrashReporterReport.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

const char* const kCrashReporterPendingFileName = "pending.crashreport";

namespace
{
const char kHeader[] = "davor-crash-report 1";

// Texts are written escaped so that every record stays on one line.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i])
        {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case 'e': break; // marks an empty word
            default: return false;
        }
    }
    return true;
}

// Splits off the first `count` space-separated words; the rest (after one space) is the tail.
bool SplitWords(const std::string& line, size_t count, std::vector<std::string>& words, std::string& tail)
{
    words.clear();
    size_t position = 0;
    for (size_t i = 0; i < count; ++i)
    {
        size_t end = line.find(' ', position);
        if (end == std::string::npos)
        {
            if (i + 1 != count)
                return false;
            words.push_back(line.substr(position));
            tail.clear();
            return !words.back().empty();
        }
        words.push_back(line.substr(position, end - position));
        if (words.back().empty())
            return false;
        position = end + 1;
    }
    tail = line.substr(position);
    return true;
}

bool ParseNumber(const std::string& text, int base, uint64_t& value)
{
    if (text.empty() || text[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = strtoull(text.c_str(), &end, base);
    if (errno != 0 || end == nullptr || *end != '\0')
        return false;
    value = parsed;
    return true;
}

bool ParseSigned16(const std::string& text, int16_t& value)
{
    errno = 0;
    char* end = nullptr;
    long parsed = strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < INT16_MIN || parsed > INT16_MAX)
        return false;
    value = static_cast<int16_t>(parsed);
    return true;
}

bool ParseLine(const std::string& line, CrashReporterReport& report)
{
    std::vector<std::string> words;
    std::string tail;
    std::string kind = line.substr(0, line.find(' '));
    if (kind == "signal")
    {
        // signal <address hex> <name> <code...>
        uint64_t address;
        if (!SplitWords(line, 3, words, tail) || !ParseNumber(words[1], 16, address))
            return false;
        report.signalAddress = address;
        report.signalName = words[2];
        return Unescape(tail, report.signalCode);
    }
    if (kind == "image")
    {
        // image <base hex> <size hex> <uuid> <name...>
        CrashReporterImage image;
        if (!SplitWords(line, 4, words, tail) || !ParseNumber(words[1], 16, image.baseAddress) ||
            !ParseNumber(words[2], 16, image.size) || !Unescape(tail, image.name))
            return false;
        image.uuid = words[3] == "-" ? "" : words[3];
        report.images.push_back(image);
        return true;
    }
    if (kind == "thread")
    {
        // thread <number> <crashed 0|1>
        uint64_t number, crashed;
        if (!SplitWords(line, 3, words, tail) || !tail.empty() || !ParseNumber(words[1], 10, number) ||
            number > UINT32_MAX || !ParseNumber(words[2], 10, crashed) || crashed > 1)
            return false;
        CrashReporterThread thread;
        thread.number = static_cast<uint32_t>(number);
        thread.crashed = crashed == 1;
        report.threads.push_back(thread);
        return true;
    }
    if (kind == "frame")
    {
        // frame <instruction pointer hex>, for the last thread
        uint64_t address;
        if (report.threads.empty() || !SplitWords(line, 2, words, tail) || !tail.empty() ||
            !ParseNumber(words[1], 16, address))
            return false;
        report.threads.back().instructionPointers.push_back(address);
        return true;
    }
    if (kind == "exception-type" || kind == "exception-message" || kind == "exception-stack")
    {
        std::string text = line.size() > kind.size() ? line.substr(kind.size() + 1) : "";
        std::string& field = kind == "exception-type" ? report.exceptionType
            : kind == "exception-message"             ? report.exceptionMessage
                                                      : report.exceptionStackTrace;
        report.hasManagedException = true;
        return Unescape(text, field);
    }
    if (kind == "log")
    {
        // log <timestamp> <frame count> <type> <message...>
        CrashReporterLogMessage message;
        uint64_t frameCount;
        if (!SplitWords(line, 4, words, tail) || !ParseNumber(words[1], 10, message.timestamp) ||
            !ParseNumber(words[2], 10, frameCount) || frameCount > UINT32_MAX || !ParseSigned16(words[3], message.type) ||
            !Unescape(tail, message.message))
            return false;
        message.frameCount = static_cast<uint32_t>(frameCount);
        report.logMessages.push_back(message);
        return true;
    }
    if (kind == "meta")
    {
        // meta <key> <value...>
        std::string key, value;
        if (!SplitWords(line, 2, words, tail) || !Unescape(words[1], key) || !Unescape(tail, value))
            return false;
        report.userMetadata.emplace_back(key, value);
        return true;
    }
    return false;
}
} // namespace

std::string FormatCrashReporterReport(const CrashReporterReport& report)
{
    std::ostringstream out;
    char number[64];
    out << kHeader << '\n';
    snprintf(number, sizeof(number), "%" PRIx64, report.signalAddress);
    out << "signal " << number << ' ' << (report.signalName.empty() ? "-" : report.signalName) << ' '
        << Escape(report.signalCode) << '\n';
    for (const CrashReporterImage& image : report.images)
    {
        snprintf(number, sizeof(number), "%" PRIx64 " %" PRIx64, image.baseAddress, image.size);
        out << "image " << number << ' ' << (image.uuid.empty() ? "-" : image.uuid) << ' ' << Escape(image.name)
            << '\n';
    }
    for (const CrashReporterThread& thread : report.threads)
    {
        out << "thread " << thread.number << ' ' << (thread.crashed ? 1 : 0) << '\n';
        for (uint64_t address : thread.instructionPointers)
        {
            snprintf(number, sizeof(number), "%" PRIx64, address);
            out << "frame " << number << '\n';
        }
    }
    if (report.hasManagedException)
    {
        out << "exception-type " << Escape(report.exceptionType) << '\n';
        out << "exception-message " << Escape(report.exceptionMessage) << '\n';
        out << "exception-stack " << Escape(report.exceptionStackTrace) << '\n';
    }
    for (const CrashReporterLogMessage& message : report.logMessages)
        out << "log " << message.timestamp << ' ' << message.frameCount << ' ' << message.type << ' '
            << Escape(message.message) << '\n';
    for (const auto& entry : report.userMetadata)
    {
        // A key is one word: its spaces are written as "\s".
        std::string key;
        for (char c : Escape(entry.first))
            key += c == ' ' ? std::string("\\s") : std::string(1, c);
        out << "meta " << (key.empty() ? "\\e" : key) << ' ' << Escape(entry.second) << '\n';
    }
    return out.str();
}

bool ParseCrashReporterReport(const std::string& text, CrashReporterReport& report, std::string& error)
{
    report = CrashReporterReport();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
    {
        error = "not a crash report (wrong or missing header)";
        return false;
    }
    bool hasSignal = false;
    for (int lineNumber = 2; std::getline(in, line); ++lineNumber)
    {
        if (line.empty())
            continue;
        if (!ParseLine(line, report))
        {
            error = "malformed line " + std::to_string(lineNumber);
            return false;
        }
        hasSignal = hasSignal || line.compare(0, 7, "signal ") == 0;
    }
    if (!hasSignal)
    {
        error = "the report has no signal";
        return false;
    }
    if (report.signalName == "-")
        report.signalName.clear();
    return true;
}

bool WritePendingCrashReport(const char* folder, const CrashReporterReport& report)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string path = std::string(folder) + "/" + kCrashReporterPendingFileName;
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::string text = FormatCrashReporterReport(report);
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    written = fclose(file) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        remove(temporary.c_str());
        return false;
    }
    return true;
}
