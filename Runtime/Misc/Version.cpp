#include "Runtime/Misc/Version.h"

#include <cctype>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* const kExpectDigit = "number digit(0 - 9)";
const char* const kExpectSeparator = "separator (.)";
const char* const kExpectReleaseType = "release type(a|b|f|p|x)";

void ReportVersionError(const char* expected, char got, int line)
{
    char message[160];
    snprintf(message, sizeof(message), "Invalid version provided - %s or end of string expected, got %c", expected, got);
    DebugStringToFile(message, "", line, kLogModeError);
}

bool IsDigit(char c)
{
    return isdigit(static_cast<unsigned char>(c)) != 0;
}

// A run of digits; saturates rather than overflowing.
int32_t ReadNumber(const char*& p)
{
    int64_t value = 0;
    while (IsDigit(*p))
    {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
        ++p;
    }
    return static_cast<int32_t>(value);
}

// A number field: 0 at the end of the text, an error on anything but a digit.
bool ReadNumberField(const char*& p, int32_t& field)
{
    if (*p == '\0')
    {
        field = 0;
        return true;
    }
    if (!IsDigit(*p))
    {
        ReportVersionError(kExpectDigit, *p, 24);
        return false;
    }
    field = ReadNumber(p);
    return true;
}

bool ReadSeparatedField(const char*& p, int32_t& field)
{
    if (*p == '\0')
    {
        field = 0;
        return true;
    }
    if (*p != '.')
    {
        ReportVersionError(kExpectSeparator, *p, 39);
        return false;
    }
    ++p;
    return ReadNumberField(p, field);
}
}

bool ParseVersion(VersionNumber& version, const char* text)
{
    version = VersionNumber();
    if (text == nullptr)
        return true;
    const char* p = text;
    if (!ReadNumberField(p, version.major) || !ReadSeparatedField(p, version.minor) || !ReadSeparatedField(p, version.patch))
        return false;

    if (*p == '\0')
    {
        version.releaseType = 2;
        return true;
    }
    switch (tolower(static_cast<unsigned char>(*p)))
    {
        case 'a': version.releaseType = 0; break;
        case 'b': version.releaseType = 1; break;
        case 'f':
        case 'v': version.releaseType = 2; break;
        case 'p': version.releaseType = 3; break;
        case 'x': version.releaseType = 4; return true;
        default:
            ReportVersionError(kExpectReleaseType, *p, 55);
            return false;
    }
    ++p;
    return ReadNumberField(p, version.build);
}

bool operator<(const VersionNumber& a, const VersionNumber& b)
{
    const int32_t left[] = {a.major, a.minor, a.patch, a.releaseType, a.build};
    const int32_t right[] = {b.major, b.minor, b.patch, b.releaseType, b.build};
    for (int i = 0; i < 5; ++i)
    {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

bool operator==(const VersionNumber& a, const VersionNumber& b)
{
    return !(a < b) && !(b < a);
}

const VersionNumber& GetEngineVersion()
{
    static const VersionNumber s_Version = [] {
        VersionNumber version;
        ParseVersion(version, kEngineVersionText);
        return version;
    }();
    return s_Version;
}
