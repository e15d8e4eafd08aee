#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageConverter.h"

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;

namespace
{
constexpr uint32_t kCacheBlockSize = 131072;

// Begins the conversion as soon as the header is known, as the bundle loader does.
class TestListener : public IArchiveStorageConverterListener
{
public:
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        if (!acceptHeader)
            return false;
        recompressed = converter.NeedsRecompression(type);
        return converter.BeginConversion(output.c_str(), type, kCacheBlockSize, 1);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directoryCalls;
        return true;
    }

    std::string output;
    int type = kArchiveCompressionLz4;
    bool acceptHeader = true;
    bool recompressed = false;
    int headerCalls = 0;
    int directoryCalls = 0;
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(ReadBytesFromFile(bytes, path.c_str()));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class ArchiveStorageConverterTest : public ScratchFolderTest
{
protected:
    void TearDown() override
    {
        if (m_Reader != nullptr)
            m_Reader->Release();
        ScratchFolderTest::TearDown();
    }

    // An archive the engine's writer makes: blocks info and directory at the end.
    std::string WrittenArchive(const std::string& name, int type, bool streamed, const std::vector<uint8_t>& data,
        const std::vector<HandNode>& nodes)
    {
        std::string path = Path(name);
        ArchiveStorageCreator creator;
        EXPECT_TRUE(creator.Begin(path.c_str()));
        EXPECT_TRUE(creator.BeginBlock(streamed, type, 1, streamed ? 0xFFFFFFFFu : 40000));
        EXPECT_TRUE(creator.AddData(data.data(), data.size()));
        for (const HandNode& node : nodes)
            EXPECT_TRUE(creator.AddNode(node.path.c_str(), node.flags, node.offset, node.size));
        uint32_t check = 0;
        EXPECT_TRUE(creator.End(&check));
        return path;
    }

    // Feeds the bytes in chunks and ends the conversion; the codes ProcessData answered.
    std::vector<int> Feed(ArchiveStorageConverter& converter, const std::vector<uint8_t>& bytes, size_t chunk)
    {
        std::vector<int> codes;
        for (size_t at = 0; at < bytes.size(); at += chunk)
            codes.push_back(converter.ProcessData(bytes.data() + at, std::min(chunk, bytes.size() - at)));
        return codes;
    }

    ArchiveStorageReader& Open(const std::string& path)
    {
        m_Reader = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        EXPECT_EQ(0, m_Reader->OpenArchive(path.c_str(), 0, true, true));
        return *m_Reader;
    }

    std::vector<uint8_t> Stream(ArchiveStorageReader& reader)
    {
        std::vector<uint8_t> out(reader.GetStreamSize());
        uint64_t got = 0;
        EXPECT_TRUE(reader.Read(0, out.size(), out.data(), &got));
        out.resize(got);
        return out;
    }

    ArchiveStorageReader* m_Reader = nullptr;
};

enum SourceKind
{
    kSourceLz4,
    kSourceStoredHand,
    kSourceLzmaHand,
};

struct ConversionCase
{
    const char* name;
    SourceKind source;
    int target;
    bool expectCopy;
};

const ConversionCase kConversionCases[] = {
    {"lz4 blocks to lz4 are copied", kSourceLz4, kArchiveCompressionLz4, true},
    {"stored blocks to lz4 are rewritten", kSourceStoredHand, kArchiveCompressionLz4, false},
    {"lzma block to lz4 is rewritten", kSourceLzmaHand, kArchiveCompressionLz4, false},
    {"lz4 blocks to stored become one streamed block", kSourceLz4, kArchiveCompressionNone, false},
    {"stored blocks to stored are copied", kSourceStoredHand, kArchiveCompressionNone, true},
};

TEST_F(ArchiveStorageConverterTest, ConvertsEverySourceInBothModes)
{
    const std::vector<uint8_t> data = Compressible(300000, 3);
    const std::vector<HandNode> nodes = {{0, 1000, 4, "CAB-first"}, {1000, 299000, 0, "CAB-first.resS"}};
    for (const ConversionCase& c : kConversionCases)
    {
        std::vector<uint8_t> source;
        if (c.source == kSourceLz4)
            source = ReadAll(WrittenArchive(std::string(c.name) + ".src", kArchiveCompressionLz4, false, data, nodes));
        else if (c.source == kSourceStoredHand)
            source = HandArchive({StoredBlock({data.begin(), data.begin() + 100000}), StoredBlock({data.begin() + 100000, data.end()})}, nodes);
        else
            source = HandArchive({HandBlock{LzmaEncode(data), uint32_t(data.size()), uint16_t(kArchiveCompressionLzma)}}, nodes);

        for (bool useThread : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (useThread ? " (thread)" : " (no thread)"));
            TestListener listener;
            listener.type = c.target;
            listener.output = Path(std::string(c.name) + (useThread ? ".thread" : ".direct"));
            uint32_t check = 1;
            {
                ArchiveStorageConverter converter(&listener, useThread);
                for (int code : Feed(converter, source, 7000))
                    EXPECT_NE(-1, code);
                EXPECT_TRUE(converter.EndConversion(&check));
                EXPECT_EQ(source.size(), converter.GetArchiveSize());
                EXPECT_FLOAT_EQ(1.0f, converter.GetProgress());
            }
            EXPECT_EQ(0u, check);
            EXPECT_EQ(1, listener.headerCalls);
            EXPECT_EQ(1, listener.directoryCalls);
            EXPECT_EQ(!c.expectCopy, listener.recompressed);

            std::vector<uint8_t> output = ReadAll(listener.output);
            if (c.expectCopy)
            {
                EXPECT_EQ(source, output);
                continue;
            }
            ArchiveStorageReader& reader = Open(listener.output);
            EXPECT_EQ(data, Stream(reader));
            ASSERT_EQ(nodes.size(), reader.GetNodes().size());
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                EXPECT_EQ(nodes[i].path, reader.GetNodes()[i].path.c_str());
                EXPECT_EQ(nodes[i].offset, reader.GetNodes()[i].offset);
                EXPECT_EQ(nodes[i].size, reader.GetNodes()[i].size);
                EXPECT_EQ(nodes[i].flags, reader.GetNodes()[i].flags);
            }
            const dynamic_array<ArchiveBlock>& blocks = reader.GetBlocks();
            if (c.target == kArchiveCompressionNone)
            {
                ASSERT_EQ(1u, blocks.size());
                EXPECT_TRUE(blocks[0].IsStreamed());
                EXPECT_EQ(kArchiveCompressionNone, blocks[0].GetCompressionType());
            }
            else
            {
                ASSERT_EQ((data.size() + kCacheBlockSize - 1) / kCacheBlockSize, blocks.size());
                for (const ArchiveBlock& block : blocks)
                {
                    EXPECT_FALSE(block.IsStreamed());
                    EXPECT_EQ(c.target, block.GetCompressionType());
                }
            }
            m_Reader->Release();
            m_Reader = nullptr;
        }
    }
}

TEST_F(ArchiveStorageConverterTest, RefusedNodeFailsAndLeavesNoOutput)
{
    const std::vector<uint8_t> data = Compressible(5000);
    // The second node overlaps the first, which the writer refuses.
    std::vector<uint8_t> source = HandArchive({StoredBlock(data)}, {{0, 3000, 0, "a"}, {2000, 3000, 0, "b"}});
    for (bool useThread : {false, true})
    {
        SCOPED_TRACE(useThread ? "thread" : "no thread");
        TestListener listener;
        listener.output = Path(useThread ? "refused.thread" : "refused.direct");
        ArchiveStorageConverter converter(&listener, useThread);
        for (int code : Feed(converter, source, 1000))
            EXPECT_NE(-1, code);
        EXPECT_FALSE(converter.EndConversion(nullptr));
        EXPECT_TRUE(listener.recompressed);
        EXPECT_FALSE(FileOrDirectoryExists(listener.output.c_str()));
        EXPECT_TRUE(PrintedContains("overlaps"));
    }
}

TEST_F(ArchiveStorageConverterTest, EndingBeforeAllBytesArrivedFails)
{
    const std::vector<uint8_t> data = Compressible(200000, 5);
    const std::vector<HandNode> nodes = {{0, data.size(), 0, "n"}};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> source;
        size_t keep;
    };
    std::vector<uint8_t> stored = HandArchive({StoredBlock(data)}, nodes);
    std::vector<uint8_t> lz4 = ReadAll(WrittenArchive("lz4", kArchiveCompressionLz4, false, data, nodes));
    const Case cases[] = {
        {"copy missing its tail", lz4, lz4.size() - 10},
        {"recompression missing its tail", stored, stored.size() - 10},
        {"header never complete", stored, 20},
    };
    for (const Case& c : cases)
    {
        for (bool useThread : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (useThread ? " (thread)" : " (no thread)"));
            TestListener listener;
            listener.output = Path(std::string(c.name) + (useThread ? ".t" : ".d"));
            ArchiveStorageConverter converter(&listener, useThread);
            std::vector<uint8_t> partial(c.source.begin(), c.source.begin() + c.keep);
            for (int code : Feed(converter, partial, 4096))
                EXPECT_NE(-1, code);
            EXPECT_FALSE(converter.EndConversion(nullptr));
        }
    }
}

TEST_F(ArchiveStorageConverterTest, BlocksInfoAtTheEndParsesOnlyOnceEverythingArrived)
{
    const std::vector<uint8_t> data = Compressible(100000, 9);
    std::vector<uint8_t> source = ReadAll(WrittenArchive("atend", kArchiveCompressionLz4, false, data, {{0, data.size(), 0, "n"}}));
    TestListener listener;
    listener.output = Path("atend.out");
    ArchiveStorageConverter converter(&listener, false);
    std::vector<uint8_t> head(source.begin(), source.end() - 1);
    for (int code : Feed(converter, head, 4096))
        EXPECT_EQ(1, code);
    EXPECT_EQ(0, listener.headerCalls);
    EXPECT_EQ(0u, converter.GetArchiveSize());
    EXPECT_EQ(nullptr, converter.GetNodes());
    EXPECT_EQ(0u, converter.EstimateRecompressedSize());
    EXPECT_EQ(1, converter.ProcessData(&source.back(), 1));
    EXPECT_TRUE(converter.EndConversion(nullptr));
    EXPECT_EQ(1, listener.headerCalls);
    ASSERT_NE(nullptr, converter.GetNodes());
    EXPECT_EQ(1u, converter.GetNodes()->size());
    EXPECT_EQ(source, ReadAll(listener.output));
}

TEST_F(ArchiveStorageConverterTest, WithoutThreadProcessesAsFarAsTheBytesAllow)
{
    const std::vector<uint8_t> data = Compressible(400000, 11);
    std::vector<HandBlock> blocks;
    for (size_t at = 0; at < data.size(); at += 40000)
        blocks.push_back(StoredBlock({data.begin() + at, data.begin() + std::min(data.size(), at + 40000)}));
    std::vector<uint8_t> source = HandArchive(blocks, {{0, data.size(), 0, "n"}});
    TestListener listener;
    listener.output = Path("direct.out");
    ArchiveStorageConverter converter(&listener, false);
    float progress = 0.0f;
    bool rose = false;
    for (size_t at = 0; at < source.size(); at += 50000)
    {
        EXPECT_EQ(1, converter.ProcessData(source.data() + at, std::min<size_t>(50000, source.size() - at)));
        rose = rose || converter.GetProgress() > progress;
        EXPECT_GE(converter.GetProgress(), progress);
        progress = converter.GetProgress();
    }
    EXPECT_TRUE(rose);
    EXPECT_LT(progress, 1.0f);
    // Data, the 42-byte header, the node count, one node entry with its path, the blocks info
    // and each block.
    EXPECT_EQ(data.size() + 42 + 4 + (1 + 21) + 20 + 10 * blocks.size(), converter.EstimateRecompressedSize());
    EXPECT_TRUE(converter.EndConversion(nullptr));
}

TEST_F(ArchiveStorageConverterTest, ListenerRefusalFailsTheConversion)
{
    const std::vector<uint8_t> data = Compressible(5000);
    std::vector<uint8_t> source = HandArchive({StoredBlock(data)}, {{0, data.size(), 0, "n"}});
    for (bool useThread : {false, true})
    {
        SCOPED_TRACE(useThread ? "thread" : "no thread");
        TestListener listener;
        listener.acceptHeader = false;
        listener.output = Path("refused");
        ArchiveStorageConverter converter(&listener, useThread);
        Feed(converter, source, 1000);
        EXPECT_FALSE(converter.EndConversion(nullptr));
        EXPECT_EQ(1, listener.headerCalls);
        EXPECT_EQ(-1, converter.ProcessData(source.data(), 1));
    }
}

TEST_F(ArchiveStorageConverterTest, NotAnArchiveFails)
{
    std::vector<uint8_t> noise = Noise(70000);
    TestListener listener;
    listener.output = Path("noise");
    ArchiveStorageConverter converter(&listener, false);
    std::vector<int> codes = Feed(converter, noise, 70000);
    EXPECT_EQ(-1, codes.back());
    EXPECT_EQ(0, listener.headerCalls);
}

// Far more bytes than the bounded ring holds: the feeding side must wait for room while the
// converter thread frees it, and nothing may be lost on the way.
TEST_F(ArchiveStorageConverterTest, ThreadedRecompressionOfMoreThanTheRingHolds)
{
    const std::vector<uint8_t> data = Compressible(2000000, 13);
    std::vector<HandBlock> blocks;
    for (size_t at = 0; at < data.size(); at += 40000)
        blocks.push_back(StoredBlock({data.begin() + at, data.begin() + std::min(data.size(), at + 40000)}));
    std::vector<uint8_t> source = HandArchive(blocks, {{0, data.size(), 0, "n"}});
    TestListener listener;
    listener.output = Path("bounded.out");
    {
        ArchiveStorageConverter converter(&listener, true);
        for (int code : Feed(converter, source, 10000))
            EXPECT_EQ(0, code);
        EXPECT_TRUE(converter.EndConversion(nullptr));
    }
    EXPECT_TRUE(listener.recompressed);
    EXPECT_EQ(data, Stream(Open(listener.output)));
}
} // namespace
