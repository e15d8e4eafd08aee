#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class TempFile
{
public:
    explicit TempFile(size_t size)
    {
        m_Path = "/tmp/davor_filecacher_" + std::to_string(getpid()) + "_" + std::to_string(s_Counter++);
        m_Bytes.resize(size);
        for (size_t i = 0; i < size; ++i)
            m_Bytes[i] = static_cast<uint8_t>(i * 13 + 1);
        Write(size);
    }
    ~TempFile() { remove(m_Path.c_str()); }
    void Write(size_t size)
    {
        FILE* f = fopen(m_Path.c_str(), "wb");
        fwrite(m_Bytes.data(), 1, size, f);
        fclose(f);
    }
    const char* Path() const { return m_Path.c_str(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    static inline int s_Counter = 0;
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

struct ManagerScope
{
    ManagerScope() { CreateAsyncReadManager(); }
    ~ManagerScope() { DestroyAsyncReadManager(); }
};
} // namespace

TEST(FileCacherRead, ReadsTheWholeFileThroughBlocksWithAndWithoutPrefetch)
{
    ManagerScope manager;
    TempFile file(64 * 3 + 32);
    for (bool prefetch : {false, true})
    {
        FileCacherRead cache(kMemTempAlloc, file.Path(), 64, prefetch);
        EXPECT_EQ(file.Bytes().size(), cache.GetLength());
        CachedStreamReader reader;
        reader.Start(cache, 0, cache.GetLength());
        std::vector<uint8_t> out(cache.GetLength());
        for (size_t i = 0; i < out.size(); i += 8)
            reader.ReadBytes(out.data() + i, std::min<size_t>(8, out.size() - i));
        EXPECT_EQ(file.Bytes(), out) << prefetch;
        EXPECT_FALSE(reader.IsOutOfRange());
        EXPECT_EQ(out.size(), reader.Finish());

        // Bulk reads bypass the blocks.
        reader.Start(cache, 10, 200);
        std::vector<uint8_t> bulk(200);
        reader.ReadBytes(bulk.data(), bulk.size());
        EXPECT_TRUE(std::equal(bulk.begin(), bulk.end(), file.Bytes().begin() + 10));
        reader.Finish();
    }
}

TEST(FileCacherRead, PrefetchFillsTheOtherSlotWithTheNextBlock)
{
    ManagerScope manager;
    TempFile file(64 * 8);
    FileCacherRead cache(kMemTempAlloc, file.Path(), 64, true);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    ASSERT_TRUE(cache.AcquireBlock(4, start, end));
    int held = cache.GetSlotBlock(0) == 4 ? 0 : 1;
    EXPECT_EQ(5, cache.GetSlotBlock(1 - held));
    cache.ReleaseBlock(4);
    ASSERT_TRUE(cache.AcquireBlock(5, start, end));
    EXPECT_EQ(file.Bytes()[5 * 64], start[0]);
    EXPECT_EQ(64, end - start);
    cache.ReleaseBlock(5);
}

TEST(FileCacherRead, BlockAtTheFileEndIsNeverRequested)
{
    TempFile file(64 * 2 + 10);
    FileCacherRead cache(kMemTempAlloc, file.Path(), 64, false);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    ASSERT_TRUE(cache.AcquireBlock(2, start, end));
    EXPECT_EQ(10, end - start);
    cache.ReleaseBlock(2);
    EXPECT_FALSE(cache.AcquireBlock(3, start, end));
}

TEST(FileCacherRead, FailedOrShortReadsAreReportedAsCorruptInput)
{
    TempFile file(64 * 4);
    for (bool uncached : {false, true})
    {
        file.Write(64 * 4);
        FileCacherRead cache(kMemTempAlloc, file.Path(), 64, false);
        // The file shrinks after its size was taken: the later blocks cannot be read.
        file.Write(64);
        ErrorRecorder errors;
        CachedStreamReader reader;
        reader.Start(cache, 0, cache.GetLength());
        reader.Seek(uncached ? 0 : 130);
        std::vector<uint8_t> out(uncached ? 256 : 8, 0xEE);
        reader.ReadBytes(out.data(), out.size());
        EXPECT_TRUE(reader.IsOutOfRange()) << uncached;
        EXPECT_EQ(std::vector<uint8_t>(out.size(), 0), out) << uncached;
        EXPECT_EQ(1u, CountErrors(errors, CorruptedMessage(file.Path()))) << uncached;
    }
}

TEST(ResourceImage, ReadsTheWholeFileOrReportsIt)
{
    TempFile file(1000);
    ResourceImage image(file.Path());
    ASSERT_TRUE(image.IsComplete());
    ASSERT_EQ(1000u, image.GetSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetData()) % 16);
    EXPECT_EQ(0, memcmp(file.Bytes().data(), image.GetData(), 1000));

    ErrorRecorder errors;
    ResourceImage missing("/tmp/davor_no_such_resource_file");
    EXPECT_FALSE(missing.IsComplete());
    EXPECT_EQ(1u, CountErrors(errors, "Resource image couldn't be loaded completely"));
}
