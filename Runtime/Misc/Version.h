// Engine version numbers: the text grammar ("2018.4.15v1"), its parser, the ordering, and the
// engine's own version.
#pragma once

#include <cstdint>

// Release types: 0 'a', 1 'b', 2 'f' (also 'v', and the end of the text), 3 'p', 4 'x'.
struct VersionNumber
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t releaseType = 0;
    int32_t build = 0;
};

// Fills the fields from the start of the text and stops at the first error, which is logged;
// fields not reached stay 0. Returns false on an error.
bool ParseVersion(VersionNumber& version, const char* text);

bool operator<(const VersionNumber& a, const VersionNumber& b);
bool operator==(const VersionNumber& a, const VersionNumber& b);

inline constexpr const char* kEngineVersionText = "2018.4.15v1";
inline constexpr const char* kEngineBranchText = "2018.4/release";
inline constexpr const char* kEngineVersionWithRevisionText = "2018.4.15v1 (13f5a1bf9ca1)";
inline constexpr const char* kEngineFullVersionText = "2018.4.15v1_13f5a1bf9ca1";
const VersionNumber& GetEngineVersion();
