#include "Runtime/Math/Random/Rand.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/StaticInitRegistry.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

namespace
{
constexpr char kEngineVersionText[] = "2018.4.15v1_13f5a1bf9ca1";
// 100-nanosecond ticks from 1 January of year 1 to 1 January 1970.
constexpr uint64_t kTicksAt1970 = 621355968000000000ull;

std::atomic<int32_t> s_SeedCounter{0};
Rand* s_ScriptingRand = nullptr;

uint64_t HashFolded(const void* data, size_t length)
{
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(data, length, h1, h2);
    return h1 ^ h2;
}

// Reads exactly size bytes or reports failure.
bool ReadAll(int fd, void* out, size_t size)
{
    char* p = static_cast<char*>(out);
    size_t got = 0;
    while (got < size)
    {
        const ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// A platform without a device identifier hashes it as empty.
const char* DeviceUniqueIdentifierText()
{
    const char* identifier = GetDeviceUniqueIdentifier();
    return identifier != nullptr ? identifier : "";
}
} // namespace

void SeedRandomFromProcessState(Rand& r)
{
    uint64_t record[6];
    timeval now;
    gettimeofday(&now, nullptr);
    record[0] = uint64_t(now.tv_sec) * 10000000ull + uint64_t(now.tv_usec) * 10ull + kTicksAt1970;
    // The monotonic clock in nanoseconds stands in for the platform's tick counter.
    timespec steady;
    clock_gettime(CLOCK_MONOTONIC, &steady);
    record[1] = uint64_t(steady.tv_sec) * 1000000000ull + uint64_t(steady.tv_nsec);
    record[2] = HashFolded(kEngineVersionText, sizeof(kEngineVersionText) - 1);
    record[3] = uint64_t(int64_t(s_SeedCounter.fetch_add(1, std::memory_order_seq_cst) + 1));
    record[4] = uint64_t(int64_t(getpid()));
    const char* identifier = DeviceUniqueIdentifierText();
    record[5] = HashFolded(identifier, std::strlen(identifier));

    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(record, sizeof(record), h1, h2);
    r.x = uint32_t(h1);
    r.y = uint32_t(h1 >> 32);
    r.z = uint32_t(h2);
    r.w = uint32_t(h2 >> 32);
}

void SeedRandomFromEntropy(Rand& r)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
    {
        const bool complete = ReadAll(fd, &r, sizeof(Rand));
        close(fd);
        if (complete)
            return;
    }
    SeedRandomFromProcessState(r);
}

Rand* GetScriptingRand()
{
    return s_ScriptingRand;
}

void CreateScriptingRand()
{
    if (s_ScriptingRand != nullptr)
        return;
    Rand* rand = new (DAVOR_MALLOC_ALIGNED(kMemUtility, sizeof(Rand), alignof(Rand))) Rand(0);
    SeedRandomFromEntropy(*rand);
    s_ScriptingRand = rand;
}

void DestroyScriptingRand()
{
    Rand* rand = s_ScriptingRand;
    s_ScriptingRand = nullptr;
    if (rand != nullptr)
        DAVOR_FREE(kMemUtility, rand);
}

namespace
{
StaticInitRegistration s_ScriptingRandRegistration([](void*) { CreateScriptingRand(); }, [](void*) { DestroyScriptingRand(); });
} // namespace
