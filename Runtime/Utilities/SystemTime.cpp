#include "Runtime/Utilities/SystemTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

int64_t GetCurrentTimeInTicks()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return SecondsSince1970ToTicks(now.tv_sec, now.tv_usec);
}

bool ReadSystemRandomBytes(void* buffer, size_t count)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fd = open("/dev/random", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    char* out = static_cast<char*>(buffer);
    while (done < count)
    {
        ssize_t n = read(fd, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == count;
}
