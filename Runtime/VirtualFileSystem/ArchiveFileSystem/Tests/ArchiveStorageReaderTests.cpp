#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
class ArchiveStorageReaderTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        ScratchFolderTest::TearDown();
    }
    int Open(const std::vector<uint8_t>& bytes, uint64_t offset = 0, const char* name = "a.archive")
    {
        std::string path = WriteFile(name, bytes);
        if (m_Reader != nullptr)
            m_Reader->Release();
        m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        return m_Reader->OpenArchive(path.c_str(), offset, true, true);
    }
    std::vector<uint8_t> ReadAll(uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        std::vector<uint8_t> out(size);
        uint64_t got = 0;
        bool result = m_Reader->Read(offset, size, out.data(), &got);
        if (ok != nullptr)
            *ok = result;
        else
            EXPECT_TRUE(result);
        out.resize(got);
        return out;
    }

    ArchiveStorageReader* m_Reader = nullptr;
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count)
{
    return std::vector<uint8_t>(v.begin() + from, v.begin() + from + count);
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The smallest current-format archive, written out by hand: header "DavorFS", format 6,
// "5.x.x", "1.0"; blocks info of 16 zeros, one stored block of 5 bytes and one node "a".
const uint8_t kTinyArchive[] = {
    'D', 'a', 'v', 'o', 'r', 'F', 'S', 0, 0, 0, 0, 6, '5', '.', 'x', '.', 'x', 0, '1', '.', '0', 0,
    0, 0, 0, 0, 0, 0, 0, 103, // total size
    0, 0, 0, 56, 0, 0, 0, 56, // blocks info sizes
    0, 0, 0, 0x40, // flags
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // kept bytes
    0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, // one stored block of 5 bytes
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4, 'a', 0, // node a: 1..4
    'h', 'e', 'l', 'l', 'o'};
} // namespace

TEST_F(ArchiveStorageReaderTest, HandWrittenArchiveParsesAndReads)
{
    std::vector<uint8_t> bytes(std::begin(kTinyArchive), std::end(kTinyArchive));
    ASSERT_EQ(103u, bytes.size());
    ASSERT_EQ(0, Open(bytes));
    const ArchiveStorageHeader& header = m_Reader->GetHeader();
    EXPECT_EQ(header.signature, "DavorFS");
    EXPECT_EQ(6u, header.version);
    EXPECT_EQ(header.engineVersion, "5.x.x");
    EXPECT_EQ(header.engineRevision, "1.0");
    EXPECT_EQ(42u, header.GetHeaderSize());
    EXPECT_EQ(98u, m_Reader->GetDataOffset());
    ASSERT_EQ(1u, m_Reader->GetNodes().size());
    EXPECT_EQ(m_Reader->GetNodes()[0].path, "a");
    EXPECT_EQ(1u, m_Reader->GetNodes()[0].offset);
    EXPECT_EQ(3u, m_Reader->GetNodes()[0].size);
    EXPECT_EQ(kArchiveNodeSerializedFile, m_Reader->GetNodes()[0].flags);
    EXPECT_TRUE(m_Reader->IsDirectoryKnown());
    EXPECT_EQ(Slice(bytes, 98, 5), ReadAll(0, 5));
    EXPECT_EQ(Slice(bytes, 99, 3), ReadAll(1, 3));
    // Past the end: what is there; at the end: failure.
    EXPECT_EQ(Slice(bytes, 101, 2), ReadAll(3, 100));
    bool ok = true;
    ReadAll(5, 1, &ok);
    EXPECT_FALSE(ok);
    // 65536 at least, over a ratio of 1.
    EXPECT_EQ(65536u, m_Reader->GetLargestBlockBuffer());
    EXPECT_EQ(1, m_Reader->GetOpenCount());
}

TEST_F(ArchiveStorageReaderTest, ArchiveAtAnOffsetInsideALargerFile)
{
    std::vector<uint8_t> bytes = Cat(std::vector<uint8_t>(300, 0xEE), std::vector<uint8_t>(std::begin(kTinyArchive), std::end(kTinyArchive)));
    ASSERT_EQ(0, Open(bytes, 300));
    EXPECT_EQ(398u, m_Reader->GetDataOffset());
    std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(hello, ReadAll(0, 5));
}

namespace
{
struct CorruptCase
{
    const char* name;
    size_t offset;     // byte to change in the tiny archive
    uint8_t value;
    int expected;
};
} // namespace

TEST_F(ArchiveStorageReaderTest, DamagedHeadersAreRejectedWithTheirCodes)
{
    const CorruptCase cases[] = {
        {"signature", 0, 'X', -1},
        {"format above 6", 11, 7, -1},
        {"uncompressed info below compressed", 37, 55, -1},
        {"info compressed with an unknown type", 41, 0x45, -1},
        {"stored info larger than the file", 36, 1, 1},
        {"block count far beyond the bytes", 58, 0x40, 1},
        {"node count far beyond the bytes", 75, 0x7f, 1},
        {"node size beyond the stream", 91, 9, -1},
        {"node offset beyond the stream", 83, 6, -1},
        {"stored block with unequal sizes", 69, 4, -1},
        {"info at the end of an archive of size 0", 41, 0xc0, 1},
    };
    for (const CorruptCase& c : cases)
    {
        std::vector<uint8_t> bytes(std::begin(kTinyArchive), std::end(kTinyArchive));
        if (std::string(c.name) == "info at the end of an archive of size 0")
            bytes[29] = 0;
        bytes[c.offset] = c.value;
        Printed().clear();
        EXPECT_EQ(c.expected, Open(bytes)) << c.name;
        EXPECT_EQ(0, m_Reader->GetOpenCount()) << c.name;
        EXPECT_EQ(c.expected == -1, PrintedContains("Unable to read header from archive file: ")) << c.name;
        bool ok = true;
        ReadAll(0, 1, &ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST_F(ArchiveStorageReaderTest, TruncatedArchivesEndEarly)
{
    std::vector<uint8_t> bytes(std::begin(kTinyArchive), std::end(kTinyArchive));
    // Cut inside the version, the texts, the sizes, the flags, the blocks info and the directory.
    for (size_t length : {10, 14, 25, 36, 40, 60, 80, 96, 97})
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
        EXPECT_EQ(1, Open(cut)) << length;
        EXPECT_EQ(0, m_Reader->GetOpenCount()) << length;
    }
    // Only the signature and nothing at all are not archives.
    EXPECT_EQ(-1, Open({}));
}

TEST_F(ArchiveStorageReaderTest, BlockWithoutStoredBytesIsRejectedInsteadOfDividingByZero)
{
    HandBlock empty{{}, 100, 2};
    EXPECT_EQ(-1, Open(HandArchive({empty}, {})));
    // Empty blocks are fine and have no ratio.
    HandBlock nothing{{}, 0, 2};
    ASSERT_EQ(0, Open(HandArchive({nothing, StoredBlock({1, 2, 3})}, {{0, 3, 0, "x"}})));
    EXPECT_EQ(65536u, m_Reader->GetLargestBlockBuffer());
}

TEST_F(ArchiveStorageReaderTest, FailedOpenLeavesNoUserAndReportsOnce)
{
    m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    EXPECT_EQ(-1, m_Reader->OpenArchive(Path("missing.archive").c_str(), 0, true, true));
    EXPECT_TRUE(PrintedContains("Unable to open archive file: " + Path("missing.archive")));
    EXPECT_EQ(0, m_Reader->GetOpenCount());
    Printed().clear();
    EXPECT_FALSE(m_Reader->OpenFile(false));
    EXPECT_EQ(0, m_Reader->GetOpenCount());
    EXPECT_TRUE(Printed().empty());
}

TEST_F(ArchiveStorageReaderTest, OpenCountKeepsTheFileOpenUntilTheLastClose)
{
    ASSERT_EQ(0, Open(std::vector<uint8_t>(std::begin(kTinyArchive), std::end(kTinyArchive))));
    EXPECT_TRUE(m_Reader->OpenFile(true));
    EXPECT_EQ(2, m_Reader->GetOpenCount());
    m_Reader->CloseFile();
    EXPECT_EQ(1, m_Reader->GetOpenCount());
    EXPECT_EQ(3u, ReadAll(0, 3).size());
    m_Reader->CloseFile();
    EXPECT_EQ(0, m_Reader->GetOpenCount());
    m_Reader->CloseFile();
    EXPECT_EQ(0, m_Reader->GetOpenCount());
}

TEST_F(ArchiveStorageReaderTest, ReadsAcrossStoredAndCompressedBlocks)
{
    std::vector<uint8_t> a = Compressible(3000, 1), b = Compressible(4000, 2), c = Noise(500), d = Compressible(2500, 4);
    std::vector<uint8_t> bLz4(4000 + 4000 / 255 + 16);
    Lz4Compressor lz4;
    size_t bSize = bLz4.size();
    ASSERT_TRUE(lz4.Compress(b.data(), b.size(), bLz4.data(), &bSize, 1));
    bLz4.resize(bSize);
    std::vector<uint8_t> dLzma = LzmaEncode(d);
    std::vector<HandBlock> blocks = {StoredBlock(a), {bLz4, 4000, 2}, StoredBlock(c), {dLzma, 2500, 1}};
    std::vector<uint8_t> all = Cat(Cat(Cat(a, b), c), d);
    ASSERT_EQ(0, Open(HandArchive(blocks, {{0, all.size(), 0, "all"}})));
    EXPECT_FALSE(m_Reader->HasStreamedCompressedBlocks());

    struct Range { uint64_t offset, size; };
    const Range ranges[] = {{0, all.size()}, {10, 2990}, {2990, 20}, {2999, 4502}, {3500, 6400}, {7000, 500}, {7499, 2}, {9999, 1}, {9000, 5000}};
    for (const Range& r : ranges)
    {
        uint64_t expectedSize = std::min<uint64_t>(r.size, all.size() - r.offset);
        EXPECT_EQ(Slice(all, r.offset, expectedSize), ReadAll(r.offset, r.size)) << r.offset << "+" << r.size;
    }
    size_t index = 99;
    EXPECT_TRUE(m_Reader->FindBlock(3000, &index));
    EXPECT_EQ(1u, index);
    EXPECT_TRUE(m_Reader->FindBlock(9999, &index));
    EXPECT_EQ(3u, index);
    EXPECT_FALSE(m_Reader->FindBlock(10000, &index));
}

TEST_F(ArchiveStorageReaderTest, CorruptCompressedBlockFailsTheRead)
{
    std::vector<uint8_t> b = Compressible(4000, 2);
    std::vector<uint8_t> packed = LzmaEncode(b);
    for (size_t i = 8; i < packed.size(); i += 3)
        packed[i] ^= 0x5a;
    ASSERT_EQ(0, Open(HandArchive({{packed, 4000, 1}}, {})));
    bool ok = true;
    ReadAll(0, 4000, &ok);
    EXPECT_FALSE(ok);
    ReadAll(100, 10, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ArchiveStorageReaderTest, LegacyRawArchiveWithItsDirectory)
{
    // Header of format 3 with one level; the directory starts the data.
    Bytes directory;
    directory.U32(3).Text("level0").U32(0).U32(4).Text("data.assets").U32(4).U32(2).Text("movie.mp4").U32(6).U32(3);
    Bytes body = directory;
    body.Raw("ABCDEFGHI");
    Bytes file;
    file.Text("DavorRaw").U32(3).Text("3.x").Text("r1");
    uint32_t headerSize = uint32_t(file.size() + 4 * 4 + 8 + 4 + 4);
    uint32_t total = uint32_t(headerSize + body.size());
    file.U32(0).U32(headerSize).U32(1).U32(1).U32(total - headerSize).U32(total - headerSize).U32(total).U32(0);
    ASSERT_EQ(headerSize, file.size());
    file.Raw(body.data);
    ASSERT_EQ(0, Open(file.data));
    const dynamic_array<ArchiveNode>& nodes = m_Reader->GetNodes();
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ(kArchiveNodeSerializedFile, nodes[0].flags);
    EXPECT_EQ(kArchiveNodeSerializedFile, nodes[1].flags);
    EXPECT_EQ(0u, nodes[2].flags);
    EXPECT_TRUE(m_Reader->IsDirectoryKnown());
    ASSERT_EQ(1u, m_Reader->GetBlocks().size());
    EXPECT_TRUE(m_Reader->GetBlocks()[0].IsStreamed());
    std::vector<uint8_t> expected = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(expected, ReadAll(directory.size() + nodes[0].offset, 4));

    // Fewer levels than must be downloaded first is a corrupt file.
    Bytes bad;
    bad.Text("DavorRaw").U32(3).Text("3.x").Text("r1").U32(0).U32(40).U32(2).U32(1).U32(1).U32(1).U32(0).U32(0);
    EXPECT_EQ(-1, Open(bad.data));
}

TEST_F(ArchiveStorageReaderTest, LegacyWebArchiveSkipsTheLengthFieldAndFindsItsDirectory)
{
    Bytes directory;
    directory.U32(2).Text("CAB-1").U32(0).U32(6).Text("res.resS").U32(6).U32(5000);
    std::vector<uint8_t> content = Cat(Cat(directory.data, {'s', 'c', 'e', 'n', 'e', '!'}), Compressible(5000, 9));
    std::vector<uint8_t> packed = LzmaEncode(content, true);
    // The web form: properties, the 8-byte length, then the stream.
    Bytes data;
    data.Raw(Slice(packed, 0, 5)).U64(content.size()).Raw(Slice(packed, 5, packed.size() - 5));
    Bytes file;
    file.Text("DavorWeb").U32(3).Text("3.x").Text("r1");
    uint32_t headerSize = uint32_t(file.size() + 4 * 4 + 8 + 4 + 4);
    file.U32(0).U32(headerSize).U32(1).U32(1).U32(uint32_t(data.size())).U32(uint32_t(content.size()));
    file.U32(uint32_t(headerSize + data.size())).U32(0);
    file.Raw(data.data);
    ASSERT_EQ(0, Open(file.data));
    EXPECT_FALSE(m_Reader->IsDirectoryKnown());
    EXPECT_TRUE(m_Reader->HasStreamedCompressedBlocks());
    EXPECT_EQ(data.size() - 8, m_Reader->GetBlocks()[0].compressedSize);

    // Bytes 0-4 of the data come from the file unchanged, byte 5 on from 8 bytes further.
    uint8_t raw[8];
    uint64_t got = 0;
    ASSERT_TRUE(m_Reader->ReadRaw(3, 4, raw, &got));
    ASSERT_EQ(4u, got);
    EXPECT_EQ(packed[3], raw[0]);
    EXPECT_EQ(packed[4], raw[1]);
    EXPECT_EQ(packed[5], raw[2]);
    EXPECT_EQ(packed[6], raw[3]);

    // A first read of only part of the directory is not enough; the next one completes it.
    EXPECT_EQ(Slice(content, 0, 10), ReadAll(0, 10));
    EXPECT_FALSE(m_Reader->IsDirectoryKnown());
    EXPECT_EQ(Slice(content, 10, 3000), ReadAll(10, 3000));
    EXPECT_TRUE(m_Reader->IsDirectoryKnown());
    ASSERT_EQ(2u, m_Reader->GetNodes().size());
    EXPECT_EQ(m_Reader->GetNodes()[1].path, "res.resS");
    EXPECT_EQ(0u, m_Reader->GetNodes()[1].flags);
    EXPECT_EQ(content, ReadAll(0, content.size()));
}

TEST_F(ArchiveStorageReaderTest, LegacyArchiveLayoutWithBlockTables)
{
    std::vector<uint8_t> one = Compressible(1000, 1), two = Noise(300);
    std::vector<uint8_t> onePacked = LzmaEncode(one);
    Bytes file;
    file.Text("DavorArchive");
    uint64_t headerOffset = 40;
    file.U64(headerOffset);
    file.Zeros(headerOffset - file.size());
    size_t h = file.size();
    file.U32(5).Text("4.x").Text("r2").Zeros(16).U32(0).U32(0);
    uint32_t directoryOffset = uint32_t(file.size() + 4 - h);
    file.U32(directoryOffset);
    size_t dataOffsetField = file.size();
    file.U32(0); // data offset, patched below
    file.U32(2).U64(0).U64(1000).U32(4).Text("a").U64(1000).U64(300).U32(0).Text("b");
    file.U32(2).U64(0).U64(1000).U64(1300);
    file.U64(0).U32(1).U32(0).U64(onePacked.size()).U32(0).U32(0).U64(onePacked.size() + 300).U32(9).U32(9);
    uint32_t dataOffset = uint32_t(file.size());
    for (int i = 0; i < 4; ++i)
        file.data[dataOffsetField + i] = uint8_t(dataOffset >> (24 - 8 * i));
    file.Raw(onePacked).Raw(two);
    ASSERT_EQ(0, Open(file.data));
    EXPECT_EQ(0x40u, m_Reader->GetHeader().flags);
    EXPECT_EQ(dataOffset, m_Reader->GetDataOffset());
    ASSERT_EQ(2u, m_Reader->GetBlocks().size());
    EXPECT_EQ(1, m_Reader->GetBlocks()[0].GetCompressionType());
    EXPECT_EQ(0, m_Reader->GetBlocks()[1].GetCompressionType());
    EXPECT_EQ(Cat(one, two), ReadAll(0, 1300));

    // Format other than 5 is not supported.
    file.data[h + 3] = 4;
    EXPECT_EQ(-1, Open(file.data));
}

TEST_F(ArchiveStorageReaderTest, CompressedBlocksInfoIsDecompressedToItsExactSize)
{
    std::vector<uint8_t> content = Compressible(2000, 3);
    Bytes info = BlocksInfo({StoredBlock(content)}, {{0, 2000, 4, "x/y"}, {10, 20, 0, "x/z"}});
    std::vector<uint8_t> packed = LzmaEncode(info.data);
    auto build = [&](uint32_t uncompressed) {
        Bytes file;
        file.Text("DavorFS").U32(6).Text("5.x.x").Text("r");
        size_t headerSize = file.size() + 8 + 12;
        file.U64(headerSize + packed.size() + content.size()).U32(uint32_t(packed.size())).U32(uncompressed).U32(0x41);
        file.Raw(packed).Raw(content);
        return file.data;
    };
    ASSERT_EQ(0, Open(build(uint32_t(info.size()))));
    ASSERT_EQ(2u, m_Reader->GetNodes().size());
    EXPECT_EQ(m_Reader->GetNodes()[1].path, "x/z");
    EXPECT_EQ(Slice(content, 10, 20), ReadAll(10, 20));
    // A claimed size that the data does not fill, or one far beyond any ratio, ends early.
    EXPECT_EQ(1, Open(build(uint32_t(info.size() + 1))));
    EXPECT_EQ(1, Open(build(0xFFFFFFF0u)));
}
