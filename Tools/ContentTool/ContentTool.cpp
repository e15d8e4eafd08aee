// davor-content: writes player data files from text descriptions (see README.md).
//   davor-content <output folder> <description.txt>...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Tools/ContentTool/ContentDescription.h"
#include "Tools/ContentTool/ContentWriter.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: davor-content <output folder> <description.txt>...\n");
    return 2;
}

bool ReadText(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string folder = argv[1];

    ContentDescription description;
    for (int i = 2; i < argc; ++i)
    {
        std::string text;
        if (!ReadText(argv[i], text))
        {
            std::fprintf(stderr, "davor-content: cannot read '%s'\n", argv[i]);
            return 1;
        }
        std::string error;
        if (!ParseContentDescription(argv[i], text, description, error))
        {
            std::fprintf(stderr, "davor-content: %s\n", error.c_str());
            return 1;
        }
    }

    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        std::fprintf(stderr, "davor-content: cannot create '%s': %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }

    // The engine's own classes give every stored layout.
    InitializeRuntime();
    if (!InitializeEngineNoGraphics())
    {
        std::fprintf(stderr, "davor-content: the engine did not start\n");
        return 1;
    }
    std::string error;
    if (!WriteContentFiles(description, folder, error))
    {
        std::fprintf(stderr, "davor-content: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
