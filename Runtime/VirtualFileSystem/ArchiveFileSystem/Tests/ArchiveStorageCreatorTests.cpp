#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
class ArchiveStorageCreatorTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        ScratchFolderTest::TearDown();
    }
    ArchiveStorageReader& Reopen(const std::string& path)
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        EXPECT_EQ(0, m_Reader->OpenArchive(path.c_str(), 0, true, true));
        return *m_Reader;
    }
    std::vector<uint8_t> ReadStream(uint64_t offset, uint64_t size)
    {
        std::vector<uint8_t> out(size);
        uint64_t got = 0;
        EXPECT_TRUE(m_Reader->Read(offset, size, out.data(), &got));
        out.resize(got);
        return out;
    }

    ArchiveStorageReader* m_Reader = nullptr;
};
} // namespace

TEST_F(ArchiveStorageCreatorTest, WrittenArchiveReopensWithSameNodesAndBytes)
{
    // Compressible and incompressible parts: LZ4 blocks where it pays, stored blocks elsewhere.
    std::vector<uint8_t> text = Compressible(300000, 1), noise = Noise(200000);
    std::vector<uint8_t> all = text;
    all.insert(all.end(), noise.begin(), noise.end());
    std::string path = Path("out.archive");
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Begin(path.c_str()));
    ASSERT_TRUE(creator.BeginBlock(false, kArchiveCompressionLz4, 1, 131072));
    // Uneven pieces exercise both the pending buffer and whole blocks from the caller's bytes.
    size_t done = 0;
    for (size_t piece : {1000, 131072, 70000, 200000, 97928})
    {
        ASSERT_TRUE(creator.AddData(all.data() + done, piece));
        done += piece;
    }
    ASSERT_EQ(all.size(), done);
    ASSERT_TRUE(creator.AddNode("text.assets", 4, 0, text.size()));
    ASSERT_TRUE(creator.AddNode("noise.resS", 0, text.size(), noise.size()));
    uint32_t check = 123;
    ASSERT_TRUE(creator.End(&check));
    EXPECT_EQ(0u, check);
    EXPECT_EQ(50u, creator.GetHeader().GetHeaderSize());

    ArchiveStorageReader& reader = Reopen(path);
    const ArchiveStorageHeader& header = reader.GetHeader();
    EXPECT_EQ(0xC0u, header.flags);
    EXPECT_EQ(header.engineVersion, "5.x.x");
    EXPECT_EQ(header.engineRevision, "2018.4.15v1");
    dynamic_array<uint8_t> file;
    ASSERT_TRUE(ReadBytesFromFile(file, path.c_str()));
    EXPECT_EQ(file.size(), header.size);
    EXPECT_EQ(header.size - header.compressedBlocksInfoSize, header.GetBlocksInfoOffset());
    EXPECT_EQ(50u + header.compressedBlocksInfoSize, creator.GetHeaderAndBlocksInfoSize());
    EXPECT_EQ(50u, reader.GetDataOffset());
    ASSERT_EQ(4u, reader.GetBlocks().size());
    int lz4 = 0, stored = 0;
    for (const ArchiveBlock& block : reader.GetBlocks())
    {
        EXPECT_FALSE(block.IsStreamed());
        if (block.GetCompressionType() == kArchiveCompressionLz4)
        {
            ++lz4;
            EXPECT_LT(block.compressedSize, block.uncompressedSize);
        }
        else
        {
            ++stored;
            EXPECT_EQ(block.compressedSize, block.uncompressedSize);
        }
    }
    EXPECT_EQ(3, lz4);
    EXPECT_EQ(1, stored);
    ASSERT_EQ(2u, reader.GetNodes().size());
    EXPECT_EQ(reader.GetNodes()[0].path, "text.assets");
    EXPECT_EQ(4u, reader.GetNodes()[0].flags);
    EXPECT_EQ(reader.GetNodes()[1].path, "noise.resS");
    EXPECT_EQ(all, ReadStream(0, all.size()));
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + 131000, all.begin() + 263000), ReadStream(131000, 132000));
}

TEST_F(ArchiveStorageCreatorTest, StreamedStoredBlockIsOneBlock)
{
    std::string path = Path("streamed.archive");
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Begin(path.c_str()));
    ASSERT_TRUE(creator.BeginBlock(true, kArchiveCompressionNone, 0, 0xFFFFFFFF));
    std::vector<uint8_t> data = Compressible(200000, 2);
    ASSERT_TRUE(creator.AddData(data.data(), 100000));
    ASSERT_TRUE(creator.AddData(data.data() + 100000, 100000));
    ASSERT_TRUE(creator.AddNode("a", 0, 0, 200000));
    ASSERT_TRUE(creator.End(nullptr));
    ArchiveStorageReader& reader = Reopen(path);
    ASSERT_EQ(1u, reader.GetBlocks().size());
    EXPECT_EQ(0x40, reader.GetBlocks()[0].flags);
    EXPECT_EQ(200000u, reader.GetBlocks()[0].uncompressedSize);
    EXPECT_FALSE(reader.HasStreamedCompressedBlocks());
    EXPECT_EQ(data, ReadStream(0, data.size()));
}

TEST_F(ArchiveStorageCreatorTest, ArchiveWithoutDataHasNoBlocks)
{
    std::string path = Path("empty.archive");
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Begin(path.c_str()));
    ASSERT_TRUE(creator.BeginBlock(false, kArchiveCompressionLz4, 1, 4096));
    ASSERT_TRUE(creator.AddNode("empty", 0, 0, 0));
    ASSERT_TRUE(creator.End(nullptr));
    ArchiveStorageReader& reader = Reopen(path);
    EXPECT_EQ(0u, reader.GetBlocks().size());
    EXPECT_EQ(1u, reader.GetNodes().size());
    EXPECT_EQ(0u, reader.GetLargestBlockBuffer());
    uint8_t b;
    uint64_t got;
    EXPECT_FALSE(reader.Read(0, 1, &b, &got));
}

namespace
{
struct NodeCase
{
    const char* path;
    uint64_t offset, size;
    bool accepted;
    const char* message;
};
} // namespace

TEST_F(ArchiveStorageCreatorTest, DuplicateAndOverlappingNodesAreRefused)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Begin(Path("nodes.archive").c_str()));
    ASSERT_TRUE(creator.BeginBlock(false, kArchiveCompressionNone, 0, 1024));
    std::vector<uint8_t> data(300, 1);
    ASSERT_TRUE(creator.AddData(data.data(), data.size()));
    const NodeCase cases[] = {
        {"a", 100, 100, true, nullptr},
        {"a", 250, 10, false, "Node 'a' already exists in the archive"},
        {"b", 150, 100, false, "Node 'b' overlaps with existing node 'a' in the archive"},
        {"c", 50, 51, false, "Node 'c' overlaps with existing node 'a' in the archive"},
        {"d", 150, 0, false, "Node 'd' overlaps with existing node 'a' in the archive"},
        {"e", 100, 0, true, nullptr},
        {"f", 200, 50, true, nullptr},
        {"g", 0, 100, true, nullptr},
    };
    for (const NodeCase& c : cases)
    {
        Printed().clear();
        EXPECT_EQ(c.accepted, creator.AddNode(c.path, 0, c.offset, c.size)) << c.path;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(PrintedContains(c.message)) << c.message;
        }
    }
    EXPECT_EQ(4u, creator.GetNodes().size());
    EXPECT_TRUE(creator.End(nullptr));
}

TEST_F(ArchiveStorageCreatorTest, MisuseIsReported)
{
    ArchiveStorageCreator creator;
    std::string path = Path("misuse.archive");
    ASSERT_TRUE(creator.Begin(path.c_str()));
    uint8_t byte = 0;
    EXPECT_FALSE(creator.AddData(&byte, 1));
    EXPECT_TRUE(PrintedContains("BeginBlock must be called before adding any data to the archive '" + path + "'!"));
    Printed().clear();
    EXPECT_FALSE(creator.BeginBlock(false, kArchiveCompressionLzma, 5, 1024));
    EXPECT_TRUE(PrintedContains("Compressing this format (1) is not supported on this platform."));
    Printed().clear();
    EXPECT_FALSE(creator.End(nullptr));
    EXPECT_TRUE(PrintedContains("Unable to process final block of to archive file: '" + path + "'"));

    ArchiveStorageCreator unwritable;
    Printed().clear();
    std::string bad = Path("no/such/folder/x.archive");
    EXPECT_FALSE(unwritable.Begin(bad.c_str()));
    EXPECT_TRUE(PrintedContains("Unable to open archive file for writing: '" + bad + "', error: "));
}
