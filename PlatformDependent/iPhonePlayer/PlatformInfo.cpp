#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/SHA1.h"

namespace
{
int64_t BootClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

constexpr size_t kUUIDTextLength = 36;

// 16 bytes as upper-case 8-4-4-4-12 UUID text.
void FormatUUID(const uint8_t bytes[16], char text[kUUIDTextLength + 1])
{
    static const char kDigits[] = "0123456789ABCDEF";
    char* out = text;
    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0xF];
    }
    *out = '\0';
}

bool IsUUIDText(const char* text)
{
    for (size_t i = 0; i < kUUIDTextLength; ++i)
    {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return text[kUUIDTextLength] == '\0' || text[kUUIDTextLength] == '\n';
}

// A name-based identifier from the machine's id, so that no file has to be kept.
bool IdentifierFromMachineID(char text[kUUIDTextLength + 1])
{
    FILE* file = fopen("/etc/machine-id", "rb");
    if (file == nullptr)
        return false;
    char machineID[64] = {};
    size_t length = fread(machineID, 1, sizeof(machineID) - 1, file);
    fclose(file);
    while (length > 0 && isspace(static_cast<unsigned char>(machineID[length - 1])))
        --length;
    if (length < 16)
        return false;
    char seed[96];
    int seedLength = snprintf(seed, sizeof(seed), "davor-device:%.*s", static_cast<int>(length), machineID);
    uint8_t digest[kSHA1DigestSize];
    ComputeSHA1(seed, static_cast<size_t>(seedLength), digest);
    digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);
    FormatUUID(digest, text);
    return true;
}

bool UserDataFolder(char* path, size_t size)
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return snprintf(path, size, "%s/davor", dataHome) < static_cast<int>(size);
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return false;
    return snprintf(path, size, "%s/.local/share/davor", home) < static_cast<int>(size);
}

// A random identifier kept in the user's data folder; written to a temporary file and renamed so
// that a crash never leaves a partial identifier behind.
bool IdentifierFromUserData(char text[kUUIDTextLength + 1])
{
    char folder[1024];
    if (!UserDataFolder(folder, sizeof(folder)))
        return false;
    char path[1100];
    snprintf(path, sizeof(path), "%s/device-identifier", folder);
    if (FILE* file = fopen(path, "rb"))
    {
        char stored[kUUIDTextLength + 2] = {};
        size_t read = fread(stored, 1, sizeof(stored) - 1, file);
        fclose(file);
        if (read >= kUUIDTextLength && IsUUIDText(stored))
        {
            memcpy(text, stored, kUUIDTextLength);
            text[kUUIDTextLength] = '\0';
            return true;
        }
    }

    GUID guid;
    if (!GenerateRandomGUID(guid))
        return false;
    FormatUUID(reinterpret_cast<const uint8_t*>(&guid), text);
    for (char* p = folder + 1; *p; ++p)
    {
        if (*p == '/')
        {
            *p = '\0';
            mkdir(folder, 0755);
            *p = '/';
        }
    }
    mkdir(folder, 0755);
    char temporary[1200];
    snprintf(temporary, sizeof(temporary), "%s.%d.tmp", path, static_cast<int>(getpid()));
    int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return true; // usable for this run even though it could not be kept
    bool written = write(fd, text, kUUIDTextLength) == static_cast<ssize_t>(kUUIDTextLength) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary, path) != 0)
        unlink(temporary);
    return true;
}
}

int GetPhysicalMemoryMB()
{
    static const int s_MemoryMB = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        return static_cast<int>((static_cast<int64_t>(pages) * pageSize) >> 20);
    }();
    return s_MemoryMB;
}

int GetProcessorCount()
{
    static const int s_Count = [] {
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? static_cast<int>(count) : 1;
    }();
    return s_Count;
}

double GetTimeSinceStartup()
{
    static std::atomic<int64_t> s_Base{-1};
    int64_t now = BootClockNanoseconds();
    int64_t base = -1;
    if (s_Base.compare_exchange_strong(base, now))
        return 0.0;
    return static_cast<double>(now - base) / 1e9;
}

const char* GetDeviceUniqueIdentifier()
{
    static char s_Identifier[kUUIDTextLength + 1];
    static bool s_Available = false;
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { s_Available = IdentifierFromMachineID(s_Identifier) || IdentifierFromUserData(s_Identifier); });
    return s_Available ? s_Identifier : nullptr;
}
