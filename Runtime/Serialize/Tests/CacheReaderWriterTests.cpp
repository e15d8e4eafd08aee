#include <numeric>

#include <gtest/gtest.h>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
dynamic_array<uint8_t> Sequence(size_t size)
{
    dynamic_array<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

uint32_t ExpectedWord(size_t position)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>((position + i) * 7 + 3);
    return v;
}

// A cache over a byte array whose block reads can be made to fail, as a file read can.
class FailingCache : public CacheReaderBase
{
public:
    explicit FailingCache(const dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}
    bool ReadUncached(void* destination, size_t position, size_t size) override
    {
        if (m_FailUncached)
            return false;
        memcpy(destination, m_Bytes.data() + position, size);
        return true;
    }
    bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override
    {
        if (index == m_FailingBlock)
        {
            start = end = nullptr;
            return false;
        }
        start = const_cast<uint8_t*>(m_Bytes.data()) + index * 16;
        end = start + std::min<size_t>(16, m_Bytes.size() - index * 16);
        return true;
    }
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return 16; }
    core::string GetName() const override { return core::string("failing"); }
    size_t GetLength() const override { return m_Bytes.size(); }

    size_t m_FailingBlock = ~size_t(0);
    bool m_FailUncached = false;

private:
    const dynamic_array<uint8_t>& m_Bytes;
};
} // namespace

TEST(CachedStreamReader, ValuesCrossingBlockEndsReadWhole)
{
    dynamic_array<uint8_t> bytes = Sequence(1024);
    MemoryCacheReader cache(bytes);
    for (size_t position : {0u, 252u, 253u, 254u, 255u, 256u, 511u, 1020u})
    {
        CachedStreamReader reader;
        reader.Start(cache, position, bytes.size() - position);
        uint32_t value = 0;
        reader.Read(value);
        EXPECT_EQ(ExpectedWord(position), value) << position;
        EXPECT_EQ(position + 4, reader.Finish());
        EXPECT_FALSE(reader.IsOutOfRange());
    }
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST(CachedStreamReader, ReadBytesAcrossSeveralBlocksMatchesSource)
{
    dynamic_array<uint8_t> bytes = Sequence(2048);
    MemoryCacheReader cache(bytes);
    struct Case
    {
        size_t start, length;
    } cases[] = {{100, 896}, {128, 256}, {256, 512}, {0, 2048}, {1, 2047}, {300, 5}};
    for (const Case& c : cases)
    {
        CachedStreamReader reader;
        reader.Start(cache, 0, bytes.size());
        reader.Seek(c.start);
        std::vector<uint8_t> out(c.length, 0xEE);
        reader.ReadBytes(out.data(), c.length);
        EXPECT_EQ(0, memcmp(out.data(), bytes.data() + c.start, c.length)) << c.start << "+" << c.length;
        EXPECT_EQ(c.start + c.length, reader.Finish());
    }
}

TEST(CachedStreamReader, BulkReadTakesWholeBlocksUncachedAndTheTailThroughABlock)
{
    // Records how the reader asks for the data.
    class CountingCache : public MemoryCacheReader
    {
    public:
        using MemoryCacheReader::MemoryCacheReader;
        bool ReadUncached(void* destination, size_t position, size_t size) override
        {
            uncached.push_back({position, size});
            return MemoryCacheReader::ReadUncached(destination, position, size);
        }
        bool AcquireBlock(size_t index, uint8_t*& start, uint8_t*& end) override
        {
            acquired.push_back(index);
            return MemoryCacheReader::AcquireBlock(index, start, end);
        }
        std::vector<std::pair<size_t, size_t>> uncached;
        std::vector<size_t> acquired;
    };
    dynamic_array<uint8_t> bytes = Sequence(2048);
    CountingCache cache(bytes);
    CachedStreamReader reader;
    reader.Start(cache, 128, 2048 - 128);
    // 3.5 blocks and 4 bytes from the middle of block 0: its rest, blocks 1-3 in one uncached
    // read, the last 4 bytes from block 4.
    std::vector<uint8_t> out(128 + 768 + 4);
    reader.ReadBytes(out.data(), out.size());
    EXPECT_EQ(0, memcmp(out.data(), bytes.data() + 128, out.size()));
    EXPECT_EQ((std::vector<std::pair<size_t, size_t>>{{256, 768}}), cache.uncached);
    EXPECT_EQ((std::vector<size_t>{0, 4}), cache.acquired);
    EXPECT_EQ(128u + out.size(), reader.Finish());
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST(CachedStreamReader, StartInsideABlockCutsTheBlockAtTheRangeEnd)
{
    dynamic_array<uint8_t> bytes = Sequence(1024);
    MemoryCacheReader cache(bytes);
    ErrorRecorder errors;
    CachedStreamReader reader;
    reader.Start(cache, 10, 8);
    EXPECT_EQ(10u, reader.GetPosition());
    uint32_t a = 0, b = 0, c = 0xFFFFFFFF;
    reader.Read(a);
    reader.Read(b);
    EXPECT_EQ(ExpectedWord(10), a);
    EXPECT_EQ(ExpectedWord(14), b);
    EXPECT_TRUE(errors.errors.empty());
    // One byte past the range (still inside the data): one message, zeros, failure flag.
    reader.Read(c);
    EXPECT_EQ(0u, c);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(1u, CountErrors(errors, CorruptedMessage("MemoryStream")));
    uint32_t d = 0xFFFFFFFF;
    reader.Read(d);
    EXPECT_EQ(0u, d);
    EXPECT_EQ(1u, errors.errors.size());
}

TEST(CachedStreamReader, RangeEndIsEnforcedInLaterBlocksToo)
{
    dynamic_array<uint8_t> bytes = Sequence(1024);
    MemoryCacheReader cache(bytes);
    ErrorRecorder errors;
    CachedStreamReader reader;
    reader.Start(cache, 0, 300);
    reader.Seek(296);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(ExpectedWord(296), value);
    reader.Read(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsOutOfRange());
}

TEST(CachedStreamReader, PastRangeAndDataEndReportsEachFailingCheck)
{
    dynamic_array<uint8_t> bytes = Sequence(8);
    MemoryCacheReader cache(bytes);
    ErrorRecorder errors;
    CachedStreamReader reader;
    reader.Start(cache, 0, 8);
    uint64_t value = 0;
    reader.Read(value);
    uint32_t more = 0xFFFFFFFF;
    reader.Read(more);
    EXPECT_EQ(0u, more);
    EXPECT_EQ(2u, CountErrors(errors, CorruptedMessage("MemoryStream")));
}

TEST(CachedStreamReader, ReadingAnEmptyTailAtTheDataEndIsNotCorrupt)
{
    dynamic_array<uint8_t> bytes = Sequence(512);
    MemoryCacheReader cache(bytes);
    ErrorRecorder errors;
    CachedStreamReader reader;
    reader.Start(cache, 512, 0);
    EXPECT_EQ(512u, reader.Finish());
    EXPECT_FALSE(reader.IsOutOfRange());
    EXPECT_TRUE(errors.errors.empty());
}

TEST(CachedStreamReader, FailedBlockReadsAreCorruptInputNotData)
{
    dynamic_array<uint8_t> bytes = Sequence(64);
    struct Case
    {
        size_t failingBlock;
        bool failUncached;
        size_t readLength;
    } cases[] = {{1, false, 8}, {0, false, 4}, {99, true, 48}};
    for (const Case& c : cases)
    {
        FailingCache cache(bytes);
        cache.m_FailingBlock = c.failingBlock;
        cache.m_FailUncached = c.failUncached;
        ErrorRecorder errors;
        CachedStreamReader reader;
        reader.Start(cache, c.failingBlock == 0 ? 0 : 12, 52);
        std::vector<uint8_t> out(c.readLength, 0xEE);
        reader.ReadBytes(out.data(), out.size());
        EXPECT_TRUE(reader.IsOutOfRange()) << c.failingBlock;
        EXPECT_EQ(std::vector<uint8_t>(c.readLength, 0), out) << c.failingBlock;
        EXPECT_EQ(1u, CountErrors(errors, CorruptedMessage("failing")));
    }
}

TEST(CachedStreamReader, SkipAndAlignMoveByAbsolutePosition)
{
    dynamic_array<uint8_t> bytes = Sequence(1024);
    MemoryCacheReader cache(bytes);
    CachedStreamReader reader;
    reader.Start(cache, 0, 1024);
    reader.Skip(253);
    reader.Align();
    EXPECT_EQ(256u, reader.GetPosition());
    reader.Skip(600);
    EXPECT_EQ(856u, reader.GetPosition());
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(ExpectedWord(856), value);
    reader.Skip(1);
    reader.Align();
    EXPECT_EQ(864u, reader.Finish());
}

TEST(MemoryCacheReader, BlockAtTheArrayEndIsNull)
{
    dynamic_array<uint8_t> bytes = Sequence(512);
    MemoryCacheReader cache(bytes);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    EXPECT_FALSE(cache.AcquireBlock(2, start, end));
    EXPECT_EQ(nullptr, start);
    EXPECT_TRUE(cache.AcquireBlock(1, start, end));
    EXPECT_EQ(256, end - start);
    cache.ReleaseBlock(1);
}

TEST(MemoryCacherReadBlocks, ReadsAcrossSeparateBlocks)
{
    dynamic_array<uint8_t> source = Sequence(700);
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < 700; i += 256)
    {
        storage.emplace_back(source.begin() + i, source.begin() + std::min<size_t>(i + 256, 700));
        storage.back().resize(256);
    }
    for (auto& b : storage)
        blocks.push_back(b.data());
    MemoryCacherReadBlocks cache(blocks.data(), 700, 256);
    CachedStreamReader reader;
    reader.Start(cache, 0, 700);
    reader.Seek(254);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(ExpectedWord(254), value);
    std::vector<uint8_t> out(690);
    reader.Seek(5);
    reader.ReadBytes(out.data(), out.size());
    EXPECT_EQ(0, memcmp(out.data(), source.data() + 5, out.size()));
    EXPECT_EQ(695u, reader.Finish());
}

TEST(CachedStreamWriter, MemoryWriterGrowsByBlocksAndShrinksAtFinish)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    CachedStreamWriter writer;
    writer.Start(cache);
    std::vector<uint8_t> data(300);
    std::iota(data.begin(), data.end(), 0);
    writer.WriteBytes(data.data(), 300);
    EXPECT_EQ(512u, bytes.size());
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(300u, writer.GetPosition());
    ASSERT_EQ(300u, bytes.size());
    EXPECT_EQ(0, memcmp(bytes.data(), data.data(), 300));
    EXPECT_EQ(0, cache.GetLockCount());
}

TEST(CachedStreamWriter, ValuesCrossingBlockEndsAndAlignment)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    CachedStreamWriter writer;
    writer.Start(cache);
    uint8_t pad[254] = {};
    writer.WriteBytes(pad, sizeof(pad));
    writer.Write(uint32_t(0xA1B2C3D4));
    writer.Write(uint8_t(7));
    writer.Align();
    EXPECT_EQ(260u, writer.GetPosition());
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(260u, cache.GetFileLength());

    MemoryCacherReadBlocks reader(cache.GetBlocks(), cache.GetFileLength(), 256);
    CachedStreamReader in;
    in.Start(reader, 0, 260);
    in.Skip(254);
    uint32_t value = 0;
    uint8_t byte = 0, zero = 0xFF;
    in.Read(value);
    in.Read(byte);
    in.Read(zero);
    EXPECT_EQ(0xA1B2C3D4u, value);
    EXPECT_EQ(7, byte);
    EXPECT_EQ(0, zero);
}

TEST(CacheBase, AddressOfMemoryIsAnErrorWhereUnsupported)
{
    ErrorRecorder errors;
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    EXPECT_EQ(nullptr, cache.GetAddressOfMemory());
    EXPECT_EQ(1u, CountErrors(errors, "GetAddressOfMemory called on CacheWriterBase which does not support it"));
    dynamic_array<uint8_t> bytes = Sequence(16);
    FailingCache reader(bytes);
    EXPECT_EQ(nullptr, reader.GetAddressOfMemory());
    EXPECT_EQ(1u, CountErrors(errors, "GetAddressOfMemory called on CacheReaderBase which does not support it"));
}
