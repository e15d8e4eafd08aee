#include "Runtime/Utilities/GUID.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
bool ReadFromDevice(const char* path, uint8_t* out, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == size;
}

bool SystemRandomBytes(uint8_t* out, size_t size)
{
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == size)
        return true;
    return ReadFromDevice("/dev/urandom", out, size) || ReadFromDevice("/dev/random", out, size);
}
} // namespace

bool GenerateRandomGUID(GUID& guid)
{
    uint8_t uuid[16];
    if (!SystemRandomBytes(uuid, sizeof(uuid)))
    {
        guid = GUID();
        ErrorString("Could not read random bytes for a new GUID");
        return false;
    }
    // A random UUID: version 4 in the high nibble of byte 6, variant 10 in the top bits of byte 8.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
    memcpy(guid.data, uuid, sizeof(uuid));
    return true;
}

core::string GUIDToString(const GUID& guid)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(guid.data);
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = kDigits[bytes[i] & 0xF];
        text[i * 2 + 1] = kDigits[bytes[i] >> 4];
    }
    return core::string(text, sizeof(text));
}
