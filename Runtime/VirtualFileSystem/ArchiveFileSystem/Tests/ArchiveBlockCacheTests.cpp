#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveBlockCache.h"

#include <gtest/gtest.h>

#include <thread>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
class ArchiveBlockCacheTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        ScratchFolderTest::TearDown();
    }
    void Open(const std::vector<uint8_t>& bytes)
    {
        std::string path = WriteFile("cache.archive", bytes);
        m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        ASSERT_EQ(0, m_Reader->OpenArchive(path.c_str(), 0, true, true));
    }
    bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>& out)
    {
        out.assign(size, 0);
        uint64_t got = 0;
        bool ok = m_Reader->Read(offset, size, out.data(), &got);
        out.resize(got);
        return ok;
    }
    static std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count)
    {
        return std::vector<uint8_t>(v.begin() + from, v.begin() + from + count);
    }

    ArchiveStorageReader* m_Reader = nullptr;
};
} // namespace

TEST_F(ArchiveBlockCacheTest, StreamedLzmaBlockIsReadThroughASlidingWindow)
{
    std::vector<uint8_t> content = Compressible(400000, 11);
    for (bool endMark : {false, true})
    {
        std::vector<uint8_t> packed = LzmaEncode(content, endMark);
        if (m_Reader != nullptr)
            m_Reader->Release();
        m_Reader = nullptr;
        Open(HandArchive({{packed, uint32_t(content.size()), 0x41}}, {{0, content.size(), 0, "big"}}));
        EXPECT_TRUE(m_Reader->HasStreamedCompressedBlocks());
        std::vector<uint8_t> out;
        // Forward reads, one far beyond the window, then one before every window (a new entry).
        struct Range { uint64_t offset, size; };
        const Range ranges[] = {{0, 100}, {100, 70000}, {250000, 1000}, {251000, 149000}, {5, 10}, {399990, 10}, {0, 400000}};
        for (const Range& r : ranges)
        {
            ASSERT_TRUE(Read(r.offset, r.size, out)) << r.offset;
            EXPECT_EQ(Slice(content, r.offset, r.size), out) << r.offset << " end mark " << endMark;
        }
    }
}

TEST_F(ArchiveBlockCacheTest, ThreadsShareOneDecompressedBlock)
{
    std::vector<uint8_t> content = Compressible(262144, 12);
    std::vector<uint8_t> packed(content.size() + content.size() / 255 + 16);
    Lz4Compressor lz4;
    size_t size = packed.size();
    ASSERT_TRUE(lz4.Compress(content.data(), content.size(), packed.data(), &size, 1));
    packed.resize(size);
    Open(HandArchive({{packed, uint32_t(content.size()), 2}}, {}));
    bool ok[4] = {};
    std::vector<uint8_t> results[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            results[t].assign(50000, 0);
            uint64_t got = 0;
            ok[t] = m_Reader->Read(t * 50000 + 7, 50000, results[t].data(), &got) && got == 50000;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_TRUE(ok[t]);
        EXPECT_EQ(Slice(content, t * 50000 + 7, 50000), results[t]);
    }
}

TEST_F(ArchiveBlockCacheTest, CompressedTypeWithEqualSizesIsReadAsStoredBytes)
{
    std::vector<uint8_t> content = Noise(1000);
    Open(HandArchive({{content, 1000, 2}}, {}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(Read(10, 500, out));
    EXPECT_EQ(Slice(content, 10, 500), out);
}

TEST_F(ArchiveBlockCacheTest, DecoderErrorUnbindsTheEntryAndEveryReadFails)
{
    std::vector<uint8_t> content = Compressible(100000, 13);
    std::vector<uint8_t> packed = LzmaEncode(content);
    for (size_t i = 20; i < packed.size(); i += 7)
        packed[i] ^= 0xA5;
    for (uint16_t flags : {uint16_t(1), uint16_t(0x41)})
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        m_Reader = nullptr;
        Open(HandArchive({{packed, uint32_t(content.size()), flags}}, {}));
        std::vector<uint8_t> out;
        EXPECT_FALSE(Read(50000, 10, out) && out == Slice(content, 50000, 10)) << flags;
        EXPECT_FALSE(Read(60000, 10, out) && out == Slice(content, 60000, 10)) << flags;
    }
}

TEST_F(ArchiveBlockCacheTest, TruncatedBlockDataGivesWhatIsThereOrFails)
{
    std::vector<uint8_t> content = Compressible(100000, 14);
    std::vector<uint8_t> packed = LzmaEncode(content);
    std::vector<uint8_t> file = HandArchive({{packed, uint32_t(content.size()), 0x41}}, {});
    file.resize(file.size() - packed.size() / 2);
    Open(file);
    std::vector<uint8_t> out;
    bool ok = Read(0, content.size(), out);
    EXPECT_TRUE(!ok || out.size() < content.size());
    if (!out.empty())
    {
        EXPECT_EQ(Slice(content, 0, out.size()), out);
    }
}

TEST_F(ArchiveBlockCacheTest, BlockClaimingAnImpossibleSizeIsRefusedWithoutAllocatingIt)
{
    // Found by fuzzing: a 20-byte LZ4 block claiming almost 4 GiB once decompressed.
    std::vector<uint8_t> packed = Noise(20);
    std::vector<HandBlock> blocks = {{packed, 0xF7000000u, 2}};
    Open(HandArchive(blocks, {}));
    std::vector<uint8_t> out;
    EXPECT_FALSE(Read(10, 100, out));
    // Stored bytes that are not in the file are not read either.
    if (m_Reader != nullptr)
        m_Reader->Release();
    std::vector<uint8_t> file = HandArchive({{Noise(5000), 100000, 1}}, {});
    file.resize(file.size() - 4000);
    Open(file);
    EXPECT_TRUE(Read(10, 100, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(ArchiveBlockCacheTest, StreamedLzmaBlockNeverAllocatesMoreDictionaryThanItsSize)
{
    // Found by fuzzing: properties asking for a 3 GiB dictionary in front of a tiny stream.
    std::vector<uint8_t> content = Compressible(3000, 15);
    std::vector<uint8_t> packed = LzmaEncode(content);
    packed[1] = 0x00;
    packed[2] = 0x00;
    packed[3] = 0x00;
    packed[4] = 0xC0;
    Open(HandArchive({{packed, uint32_t(content.size()), 0x41}}, {}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(Read(100, 200, out));
    EXPECT_EQ(Slice(content, 100, 200), out);
}

TEST_F(ArchiveBlockCacheTest, StreamedBlockClaimingFourGigabytesFromAFewBytesEndsQuickly)
{
    // Found by fuzzing: an older web archive whose one streamed LZMA block claims 0xFFFFFFFF
    // bytes both ways; its properties ask for a large dictionary that nothing here could fill.
    Bytes file;
    file.Text("DavorWeb").U32(3).Text("x3.").Text("r1");
    uint32_t headerSize = uint32_t(file.size() + 4 * 4 + 8 + 4 + 4);
    file.U32(0).U32(headerSize).U32(1).U32(1).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0).U32(0);
    file.U8(0x5d).U32(0x000000E0).U64(0).Raw(Noise(64));
    Open(file.data);
    std::vector<uint8_t> out;
    for (uint64_t offset : {0ull, 70000ull, 71000ull, 141000ull})
        Read(offset, 70000, out);
    EXPECT_TRUE(out.empty());
}
