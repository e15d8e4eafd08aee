#include "Classes/PlayerOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Utilities/Format.h"

namespace
{
bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

const char* PlayerOptionsUsage()
{
    return "usage: davor-player [--frames N] [--window] [--device phone|ci] [--input-script FILE]\n"
           "                    [--screenshot DIR] [--data DIR] [engine options such as -nographics]\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, core::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (arg == nullptr || strncmp(arg, "--", 2) != 0)
            continue;
        const char* name = arg + 2;
        if (strcmp(name, "window") == 0)
        {
            options.window = true;
            continue;
        }
        if (strcmp(name, "help") == 0)
        {
            options.help = true;
            continue;
        }
        bool takesValue = strcmp(name, "frames") == 0 || strcmp(name, "device") == 0 || strcmp(name, "input-script") == 0 ||
                          strcmp(name, "screenshot") == 0 || strcmp(name, "data") == 0;
        if (!takesValue)
        {
            error = FormatString("unknown option '%s'", arg);
            return false;
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0')
        {
            error = FormatString("option '%s' needs a value", arg);
            return false;
        }
        const char* value = argv[++i];
        if (strcmp(name, "frames") == 0)
        {
            char* end = nullptr;
            errno = 0;
            unsigned long long frames = strtoull(value, &end, 10);
            if (value[0] == '-' || end == value || *end != '\0' || errno == ERANGE || frames == 0)
            {
                error = FormatString("--frames wants a positive whole number, not '%s'", value);
                return false;
            }
            options.frames = frames;
        }
        else if (strcmp(name, "device") == 0)
        {
            if (strcmp(value, "phone") != 0 && strcmp(value, "ci") != 0)
            {
                error = FormatString("unknown device profile '%s' (phone or ci)", value);
                return false;
            }
            options.device = value;
        }
        else if (strcmp(name, "input-script") == 0)
        {
            options.inputScript = value;
        }
        else if (strcmp(name, "screenshot") == 0)
        {
            options.screenshotFolder = value;
        }
        else
        {
            if (!IsFolder(value))
            {
                error = FormatString("--data: '%s' is not a folder", value);
                return false;
            }
            // Absolute: the engine changes its current directory to the data folder.
            char resolved[PATH_MAX];
            options.dataFolder = realpath(value, resolved) != nullptr ? resolved : value;
        }
    }
    return true;
}
