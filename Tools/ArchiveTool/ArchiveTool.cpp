// davor-archive: packs files into an archive, lists and extracts archives, and rewrites an
// archive with other block compression. Used to make test content and to inspect archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace fs = std::filesystem;

namespace
{
struct Options
{
    int compression = kArchiveCompressionLz4;
    uint32_t blockSize = 131072;
    bool streamed = false;
    std::vector<std::string> positional;
};

int Usage()
{
    fprintf(stderr,
        "usage:\n"
        "  davor-archive pack <archive> <folder|file>... [--stored|--lz4] [--block-size N]\n"
        "  davor-archive list <archive>\n"
        "  davor-archive extract <archive> <folder>\n"
        "  davor-archive convert <archive> <output> [--stored|--lz4] [--block-size N]\n"
        "Packed node paths are relative to the folder given; a file given alone keeps its name.\n"
        "--stored writes one streamed stored block; --lz4 (the default) writes LZ4 blocks.\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 2; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--stored")
        {
            options.compression = kArchiveCompressionNone;
            options.streamed = true;
        }
        else if (arg == "--lz4")
        {
            options.compression = kArchiveCompressionLz4;
            options.streamed = false;
        }
        else if (arg == "--block-size" && i + 1 < argc)
        {
            char* end = nullptr;
            unsigned long value = strtoul(argv[++i], &end, 10);
            if (*end != 0 || value == 0 || value > 0x7FFFFFFE)
                return false;
            options.blockSize = static_cast<uint32_t>(value);
        }
        else if (arg.rfind("--", 0) == 0)
        {
            return false;
        }
        else
        {
            options.positional.push_back(arg);
        }
    }
    return true;
}

ArchiveStorageReader* OpenReader(const std::string& path)
{
    ArchiveStorageReader* reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    int code = reader->OpenArchive(path.c_str(), 0, true, true);
    if (code != 0)
    {
        fprintf(stderr, "davor-archive: cannot open '%s' (code %d)\n", path.c_str(), code);
        reader->Release();
        return nullptr;
    }
    return reader;
}

bool BeginBlock(ArchiveStorageCreator& creator, const Options& options)
{
    return options.streamed ? creator.BeginBlock(true, kArchiveCompressionNone, 0, 0xFFFFFFFF)
                            : creator.BeginBlock(false, options.compression, 1, options.blockSize);
}

struct PackEntry
{
    fs::path file;
    std::string node;
};

int Pack(const Options& options)
{
    if (options.positional.size() < 2)
        return Usage();
    std::vector<PackEntry> entries;
    for (size_t i = 1; i < options.positional.size(); ++i)
    {
        fs::path source = options.positional[i];
        std::error_code error;
        if (fs::is_directory(source, error))
        {
            std::vector<PackEntry> found;
            for (const fs::directory_entry& item : fs::recursive_directory_iterator(source))
            {
                if (item.is_regular_file())
                    found.push_back({item.path(), fs::relative(item.path(), source).generic_string()});
            }
            std::sort(found.begin(), found.end(), [](const PackEntry& a, const PackEntry& b) { return a.node < b.node; });
            entries.insert(entries.end(), found.begin(), found.end());
        }
        else if (fs::is_regular_file(source, error))
        {
            entries.push_back({source, source.filename().generic_string()});
        }
        else
        {
            fprintf(stderr, "davor-archive: '%s' is neither a file nor a folder\n", source.c_str());
            return 1;
        }
    }
    ArchiveStorageCreator creator;
    if (!creator.Begin(options.positional[0].c_str()) || !BeginBlock(creator, options))
        return 1;
    struct Placed { std::string node; uint64_t offset, size; };
    std::vector<Placed> placed;
    uint64_t offset = 0;
    std::vector<char> buffer(1 << 20);
    for (const PackEntry& entry : entries)
    {
        std::ifstream in(entry.file, std::ios::binary);
        if (!in)
        {
            fprintf(stderr, "davor-archive: cannot read '%s'\n", entry.file.c_str());
            return 1;
        }
        uint64_t size = 0;
        while (in)
        {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::streamsize got = in.gcount();
            if (got > 0 && !creator.AddData(buffer.data(), static_cast<uint64_t>(got)))
                return 1;
            size += static_cast<uint64_t>(got);
        }
        placed.push_back({entry.node, offset, size});
        offset += size;
    }
    for (const Placed& p : placed)
    {
        std::string extension = fs::path(p.node).extension().string();
        uint32_t flags = extension.empty() || extension == ".assets" || extension == ".sharedAssets" ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        if (!creator.AddNode(p.node.c_str(), flags, p.offset, p.size))
            return 1;
    }
    if (!creator.End(nullptr))
        return 1;
    printf("packed %zu files, %llu bytes, %zu blocks into %s\n", placed.size(), static_cast<unsigned long long>(offset),
        creator.GetBlocks().size(), options.positional[0].c_str());
    return 0;
}

int List(const Options& options)
{
    if (options.positional.size() != 1)
        return Usage();
    ArchiveStorageReader* reader = OpenReader(options.positional[0]);
    if (reader == nullptr)
        return 1;
    const ArchiveStorageHeader& header = reader->GetHeader();
    printf("signature %s, format %u, engine %s (%s)\n", header.signature.c_str(), header.version, header.engineVersion.c_str(),
        header.engineRevision.c_str());
    printf("total size %llu, blocks info %u/%u bytes, flags 0x%x, data at %llu\n", static_cast<unsigned long long>(header.size),
        header.compressedBlocksInfoSize, header.uncompressedBlocksInfoSize, header.flags,
        static_cast<unsigned long long>(reader->GetDataOffset()));
    const char* typeNames[] = {"stored", "lzma", "lz4", "lz4hc"};
    printf("%zu blocks:\n", reader->GetBlocks().size());
    for (const ArchiveBlock& block : reader->GetBlocks())
    {
        int type = block.GetCompressionType();
        printf("  %10u -> %10u  %s%s\n", block.uncompressedSize, block.compressedSize, type < 4 ? typeNames[type] : "unknown",
            block.IsStreamed() ? " streamed" : "");
    }
    if (!reader->IsDirectoryKnown())
    {
        // The directory of older streamed archives sits inside the data: reading it reveals it.
        std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(reader->GetStreamSize(), 1 << 20)));
        uint64_t got = 0;
        reader->Read(0, head.size(), head.data(), &got);
    }
    printf("%zu nodes:\n", reader->GetNodes().size());
    for (const ArchiveNode& node : reader->GetNodes())
        printf("  %12llu %12llu  %u  %s\n", static_cast<unsigned long long>(node.offset), static_cast<unsigned long long>(node.size),
            node.flags, node.path.c_str());
    reader->CloseFile();
    reader->Release();
    return 0;
}

bool IsSafeNodePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    for (const fs::path& part : fs::path(path))
    {
        if (part == "..")
            return false;
    }
    return true;
}

int Extract(const Options& options)
{
    if (options.positional.size() != 2)
        return Usage();
    ArchiveStorageReader* reader = OpenReader(options.positional[0]);
    if (reader == nullptr)
        return 1;
    int result = 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (const ArchiveNode& node : reader->GetNodes())
    {
        std::string path = node.path.c_str();
        // Node paths come from the file: none may leave the output folder.
        if (!IsSafeNodePath(path))
        {
            fprintf(stderr, "davor-archive: skipping unsafe node path '%s'\n", path.c_str());
            result = 1;
            continue;
        }
        fs::path target = fs::path(options.positional[1]) / path;
        std::error_code error;
        if ((node.flags & kArchiveNodeDirectory) != 0)
        {
            fs::create_directories(target, error);
            continue;
        }
        fs::create_directories(target.parent_path(), error);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        uint64_t done = 0;
        while (out && done < node.size)
        {
            uint64_t n = std::min<uint64_t>(node.size - done, buffer.size());
            uint64_t got = 0;
            if (!reader->Read(node.offset + done, n, buffer.data(), &got) || got != n)
                break;
            out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n));
            done += n;
        }
        if (done != node.size || !out)
        {
            fprintf(stderr, "davor-archive: failed to extract '%s'\n", path.c_str());
            result = 1;
        }
    }
    reader->CloseFile();
    reader->Release();
    return result;
}

int Convert(const Options& options)
{
    if (options.positional.size() != 2)
        return Usage();
    ArchiveStorageReader* reader = OpenReader(options.positional[0]);
    if (reader == nullptr)
        return 1;
    ArchiveStorageCreator creator;
    bool ok = creator.Begin(options.positional[1].c_str()) && BeginBlock(creator, options);
    std::vector<uint8_t> buffer(options.blockSize);
    uint64_t total = reader->GetStreamSize();
    for (uint64_t done = 0; ok && done < total;)
    {
        uint64_t n = std::min<uint64_t>(total - done, buffer.size());
        uint64_t got = 0;
        ok = reader->Read(done, n, buffer.data(), &got) && got > 0 && creator.AddData(buffer.data(), got);
        done += got;
    }
    if (ok && !reader->IsDirectoryKnown())
    {
        fprintf(stderr, "davor-archive: the directory of '%s' could not be read\n", options.positional[0].c_str());
        ok = false;
    }
    for (size_t i = 0; ok && i < reader->GetNodes().size(); ++i)
    {
        const ArchiveNode& node = reader->GetNodes()[i];
        // A node the writer refuses would silently go missing from the result.
        ok = creator.AddNode(node.path.c_str(), node.flags, node.offset, node.size);
    }
    ok = ok && creator.End(nullptr);
    reader->CloseFile();
    reader->Release();
    if (!ok)
    {
        fprintf(stderr, "davor-archive: conversion failed\n");
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    if (argc < 2)
        return Usage();
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    std::string command = argv[1];
    if (command == "pack")
        return Pack(options);
    if (command == "list")
        return List(options);
    if (command == "extract")
        return Extract(options);
    if (command == "convert")
        return Convert(options);
    return Usage();
}
