// Reading a whole LZ4 archive and a whole LZMA archive through the archive reader, and the same
// node as a file through the mounted archive file system, measured against the lz4 and xz
// libraries decoding the same block bytes straight from memory; prints the ratio (engine speed
// over raw decode speed).
#include <benchmark/benchmark.h>

#include <lz4.h>
#include <lzma.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <lzma/LzmaEnc.h>
}

#include "Benchmarks/BenchmarkRatioReport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr size_t kContentSize = 16u << 20;
constexpr uint32_t kBlockSize = 131072;

std::vector<uint8_t> MakeContent()
{
    std::vector<uint8_t> out(kContentSize);
    const char* words[] = {"archive ", "block ", "node ", "stream ", "mesh ", "texture\n", "0.25 ", "1.5 "};
    uint32_t state = 1;
    size_t i = 0;
    while (i < out.size())
    {
        state = state * 1664525u + 1013904223u;
        for (const char* c = words[(state >> 16) % 8]; *c != 0 && i < out.size(); ++c)
            out[i++] = uint8_t(*c);
    }
    return out;
}

struct Fixture
{
    std::vector<uint8_t> content = MakeContent();
    // Each archive sits in a folder of its own: once mounted, the folder's paths name its nodes.
    std::string folder, lz4Path, lzmaPath;
    // The stored bytes of each block, for the raw reference decoders.
    std::vector<std::vector<uint8_t>> lz4Blocks, lzmaBlocks;

    Fixture()
    {
        folder = "/tmp/davor-archive-bench-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/lz4").c_str(), 0755);
        mkdir((folder + "/lzma").c_str(), 0755);
        lz4Path = folder + "/lz4/data.archive";
        lzmaPath = folder + "/lzma/data.archive";
        ArchiveStorageCreator creator;
        creator.Begin(lz4Path.c_str());
        creator.BeginBlock(false, kArchiveCompressionLz4, 1, kBlockSize);
        creator.AddData(content.data(), content.size());
        creator.AddNode("content", 0, 0, content.size());
        creator.End(nullptr);
        for (size_t offset = 0; offset < content.size(); offset += kBlockSize)
        {
            std::vector<uint8_t> packed(LZ4_compressBound(kBlockSize));
            int n = LZ4_compress_default(reinterpret_cast<const char*>(content.data() + offset), reinterpret_cast<char*>(packed.data()),
                kBlockSize, static_cast<int>(packed.size()));
            packed.resize(static_cast<size_t>(n));
            lz4Blocks.push_back(packed);
            lzmaBlocks.push_back(LzmaBlock(content.data() + offset, kBlockSize));
        }
        WriteLzmaArchive();
    }
    ~Fixture()
    {
        unlink(lz4Path.c_str());
        unlink(lzmaPath.c_str());
        rmdir((folder + "/lz4").c_str());
        rmdir((folder + "/lzma").c_str());
        rmdir(folder.c_str());
    }

    static void* Alloc(void*, size_t size) { return malloc(size); }
    static void Free(void*, void* address) { free(address); }

    static std::vector<uint8_t> LzmaBlock(const uint8_t* data, size_t size)
    {
        ISzAlloc alloc = {Alloc, Free};
        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        props.level = 5;
        props.dictSize = 1 << 20;
        std::vector<uint8_t> out(size + size / 2 + 1024);
        SizeT outSize = out.size() - LZMA_PROPS_SIZE, propsSize = LZMA_PROPS_SIZE;
        ::LzmaEncode(out.data() + LZMA_PROPS_SIZE, &outSize, data, size, &props, out.data(), &propsSize, 0, nullptr, &alloc, &alloc);
        out.resize(outSize + LZMA_PROPS_SIZE);
        return out;
    }

    // The writer makes no LZMA blocks: this archive is laid out here, blocks info after the header.
    void WriteLzmaArchive()
    {
        std::vector<uint8_t> info(16, 0);
        auto u16 = [&](uint16_t v) { info.push_back(uint8_t(v >> 8)); info.push_back(uint8_t(v)); };
        auto u32 = [&](uint32_t v) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); };
        auto u64 = [&](uint64_t v) { u32(uint32_t(v >> 32)); u32(uint32_t(v)); };
        u32(uint32_t(lzmaBlocks.size()));
        size_t data = 0;
        for (const std::vector<uint8_t>& block : lzmaBlocks)
        {
            u32(kBlockSize);
            u32(uint32_t(block.size()));
            u16(kArchiveCompressionLzma);
            data += block.size();
        }
        u32(1);
        u64(0);
        u64(content.size());
        u32(0);
        for (char c : std::string("content"))
            info.push_back(uint8_t(c));
        info.push_back(0);
        std::vector<uint8_t> file;
        auto put = [&](const std::vector<uint8_t>& bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); };
        std::vector<uint8_t> header;
        std::string texts[] = {"DavorFS", "", "5.x.x", "bench"};
        for (char c : texts[0]) header.push_back(uint8_t(c));
        header.push_back(0);
        std::vector<uint8_t> save = info;
        info.clear();
        u32(6);
        for (int t = 2; t < 4; ++t)
        {
            for (char c : texts[t]) info.push_back(uint8_t(c));
            info.push_back(0);
        }
        size_t headerSize = header.size() + info.size() + 8 + 12;
        u64(headerSize + save.size() + data);
        u32(uint32_t(save.size()));
        u32(uint32_t(save.size()));
        u32(0x40);
        put(header);
        put(info);
        put(save);
        for (const std::vector<uint8_t>& block : lzmaBlocks)
            put(block);
        std::ofstream(lzmaPath, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void ReadArchive(benchmark::State& state, const std::string& path)
{
    Fixture& fixture = GetFixture();
    ArchiveStorageReader* reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (reader->OpenArchive(path.c_str(), 0, true, true) != 0)
    {
        state.SkipWithError("archive did not open");
        reader->Release();
        return;
    }
    std::vector<uint8_t> out(fixture.content.size());
    for (auto _ : state)
    {
        uint64_t got = 0;
        // Whole blocks: each decompresses straight into the output.
        reader->Read(0, out.size(), out.data(), &got);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != fixture.content)
        state.SkipWithError("archive bytes differ");
    reader->CloseFile();
    reader->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// The archive mounted in the file system; its one node read as an ordinary file.
void ReadThroughFileSystem(benchmark::State& state, const std::string& archivePath)
{
    Fixture& fixture = GetFixture();
    std::string root = archivePath.substr(0, archivePath.rfind('/'));
    ArchiveFileSystem* archives = DAVOR_NEW(ArchiveFileSystem, kMemFile)(kMemFile, root.c_str());
    if (!archives->MountArchive(archivePath.c_str(), "") || !GetFileSystem().Mount(archives))
    {
        state.SkipWithError("archive did not mount");
        DAVOR_DELETE(archives, kMemFile);
        return;
    }
    std::string nodePath = root + "/content";
    std::vector<uint8_t> out(fixture.content.size());
    for (auto _ : state)
    {
        FileAccessor file;
        uint64_t got = 0;
        if (!file.Open(nodePath.c_str(), kReadPermission) || !file.Read(out.size(), out.data(), &got) || got != out.size())
        {
            state.SkipWithError("node did not read");
            break;
        }
        file.Close();
        benchmark::DoNotOptimize(out.data());
    }
    if (out != fixture.content)
        state.SkipWithError("node bytes differ");
    GetFileSystem().Unmount(archives);
    DAVOR_DELETE(archives, kMemFile);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

void BM_ReaderLz4(benchmark::State& state) { ReadArchive(state, GetFixture().lz4Path); }
void BM_FileSystemLz4(benchmark::State& state) { ReadThroughFileSystem(state, GetFixture().lz4Path); }
void BM_FileSystemLzma(benchmark::State& state) { ReadThroughFileSystem(state, GetFixture().lzmaPath); }
void BM_ReaderLzma(benchmark::State& state) { ReadArchive(state, GetFixture().lzmaPath); }

void BM_RawLz4(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t> out(fixture.content.size());
    for (auto _ : state)
    {
        size_t offset = 0;
        for (const std::vector<uint8_t>& block : fixture.lz4Blocks)
        {
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out.data() + offset),
                static_cast<int>(block.size()), kBlockSize);
            offset += kBlockSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

void BM_RawLzma(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t> out(fixture.content.size());
    for (auto _ : state)
    {
        size_t offset = 0;
        for (const std::vector<uint8_t>& block : fixture.lzmaBlocks)
        {
            // xz's raw LZMA1 decoder: properties from the block's first 5 bytes.
            lzma_options_lzma options;
            lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
            uint8_t props = block[0];
            options.lc = props % 9;
            options.lp = (props / 9) % 5;
            options.pb = props / 45;
            options.dict_size = uint32_t(block[1]) | uint32_t(block[2]) << 8 | uint32_t(block[3]) << 16 | uint32_t(block[4]) << 24;
            options.preset_dict = nullptr;
            options.preset_dict_size = 0;
            lzma_stream stream = LZMA_STREAM_INIT;
            if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
            {
                state.SkipWithError("raw LZMA decoder did not start");
                return;
            }
            stream.next_in = block.data() + 5;
            stream.avail_in = block.size() - 5;
            stream.next_out = out.data() + offset;
            stream.avail_out = kBlockSize;
            while (stream.avail_out > 0 && lzma_code(&stream, LZMA_RUN) == LZMA_OK)
            {
            }
            lzma_end(&stream);
            offset += kBlockSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != fixture.content)
        state.SkipWithError("raw LZMA bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

BENCHMARK(BM_ReaderLz4)->Name("Lz4/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLz4)->Name("Lz4/Raw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderLzma)->Name("Lzma/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLzma)->Name("Lzma/Raw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSystemLz4)->Name("Lz4FileSystem/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLz4)->Name("Lz4FileSystem/Raw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSystemLzma)->Name("LzmaFileSystem/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLzma)->Name("LzmaFileSystem/Raw")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    MemoryManagerInstance().InitializeMainThread();
    return RunBenchmarksWithRatios(argc, argv, RatioOf::kThroughput);
}
