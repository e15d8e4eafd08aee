// Feeds arbitrary bytes to the archive reader as an archive file: open, read the whole stream
// and every node. Any crash, hang or huge allocation is a fault; failures are expected.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Tools/Fuzz/FuzzerSetup.h"

namespace
{
std::string s_Path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzerMainThread();
    s_Path = "/tmp/davor-archive-fuzz-" + std::to_string(getpid()) + ".archive";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteBytesToFile(data, size, s_Path.c_str()))
        return 0;
    ArchiveStorageReader* reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->OpenArchive(s_Path.c_str(), 0, true, false) == 0)
    {
        // Reads in uneven steps reach partial blocks, whole blocks and the streamed windows.
        std::vector<uint8_t> buffer(70000);
        uint64_t total = reader->GetStreamSize();
        uint64_t step = 70000;
        for (uint64_t offset = 0; offset < total && offset < (16u << 20); offset += step)
        {
            uint64_t got = 0;
            if (!reader->Read(offset, step, buffer.data(), &got))
                break;
            step = step == 70000 ? 1000 : 70000;
        }
        for (size_t i = 0; i < reader->GetNodes().size() && i < 64; ++i)
        {
            const ArchiveNode& node = reader->GetNodes()[i];
            uint64_t got = 0;
            reader->Read(node.offset, node.size < buffer.size() ? node.size : buffer.size(), buffer.data(), &got);
        }
        reader->CloseFile();
    }
    reader->Release();
    return 0;
}
