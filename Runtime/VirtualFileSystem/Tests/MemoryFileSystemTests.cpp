#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

namespace
{
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Memory = &GetFileSystem().AcquireMemoryFileSystem(); }
    void TearDown() override
    {
        FileEntryInfoList rows;
        GetFileSystem().Enumerate("mem:/", rows, false, kEnumerateAll);
        for (uint64_t i = 0; i < rows.Count(); ++i)
            FileEntryData(rows[i].path).Delete(true);
        GetFileSystem().ReleaseMemoryFileSystem();
    }

    static bool Write(const char* path, const std::string& data, FileOpenMode mode = kWritePermission)
    {
        FileAccessor accessor;
        if (!accessor.Open(path, mode))
            return false;
        uint64_t written = 0;
        return accessor.Write(data.size(), data.data(), &written) && written == data.size() && accessor.Close();
    }

    static std::string ReadAll(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path, kReadPermission))
            return "<unopened>";
        std::string data(accessor.Size(), '\0');
        uint64_t got = 0;
        if (!data.empty() && !accessor.Read(data.size(), &data[0], &got))
            return "<unread>";
        return data;
    }

    static std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = kEnumerateAll)
    {
        FileEntryInfoList list;
        std::vector<std::string> paths;
        if (!GetFileSystem().Enumerate(path, list, recursive, filter))
            return {"<failed>"};
        for (uint64_t i = 0; i < list.Count(); ++i)
            paths.push_back(list[i].path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    MemoryFileSystem* m_Memory = nullptr;
};
}

TEST_F(MemoryFileSystemTest, SparseWriteGrowsWithZerosAndOnlyTouchedBlocks)
{
    MultiBlocksMemoryFileData* store = DAVOR_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    ASSERT_EQ(1u, store->Write(20000, 1, "x"));
    EXPECT_EQ(20001u, store->GetSize());
    EXPECT_EQ(1u, store->GetAllocatedBlockCount());
    std::vector<char> bytes(20001, 'q');
    ASSERT_EQ(20001u, store->Read(0, bytes.size(), bytes.data()));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end() - 1, [](char c) { return c == 0; }));
    EXPECT_EQ('x', bytes.back());

    // Shrinking and growing again must not bring old bytes back.
    store->SetSize(20000);
    store->SetSize(20001);
    char last = 'q';
    ASSERT_EQ(1u, store->Read(20000, 1, &last));
    EXPECT_EQ(0, last);
    store->Release();
}

TEST_F(MemoryFileSystemTest, ReadsAtTheEndAndSeeksFromTheEnd)
{
    MemoryFile file(kMemFile, nullptr, kReadWritePermission);
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", &count));
    char byte = 0;
    EXPECT_TRUE(file.ReadAt(10, 1, &byte, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(file.ReadAt(11, 1, &byte, &count));

    struct Case
    {
        int64_t offset;
        FileSeekOrigin origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {0, kSeekEnd, true, 10},
        {1, kSeekEnd, true, 9},
        {10, kSeekBegin, true, 10},
        {11, kSeekBegin, false, 10},
        {-2, kSeekCurrent, true, 8},
        {3, kSeekCurrent, false, 8},
        {0, static_cast<FileSeekOrigin>(7), false, 8},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, file.Seek(c.offset, c.origin)) << c.offset << " from " << c.origin;
        EXPECT_EQ(c.position, file.Position()) << c.offset << " from " << c.origin;
    }
    file.Close();
    EXPECT_FALSE(file.ReadAt(0, 1, &byte, &count));
    EXPECT_FALSE(file.Seek(0, kSeekBegin));
}

TEST_F(MemoryFileSystemTest, WriterExcludesOtherWritersAndReaders)
{
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/a.bin", kWritePermission));
    FileEntryData entry("mem:/a.bin");
    EXPECT_TRUE(entry.IsLocked());
    FileAccessor second;
    EXPECT_FALSE(second.Open("mem:/a.bin", kWritePermission));
    EXPECT_FALSE(second.Open("mem:/a.bin", kReadPermission));
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_TRUE(second.Open("mem:/a.bin", kReadPermission));
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/none", kReadPermission));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.GetEntry().GetLastError());
}

TEST_F(MemoryFileSystemTest, CopySharesUntilEitherSideIsWritten)
{
    ASSERT_TRUE(Write("mem:/src", "original"));
    FileEntryData source("mem:/src");
    FileEntryData copy("mem:/copy");
    ASSERT_TRUE(m_Memory->Copy(source, copy));
    EXPECT_EQ("original", ReadAll("mem:/copy"));

    ASSERT_TRUE(Write("mem:/copy", "changed"));
    EXPECT_EQ("original", ReadAll("mem:/src"));
    EXPECT_EQ("changed", ReadAll("mem:/copy"));

    // Writing the source of a fresh copy must not show through the copy either.
    FileEntryData second("mem:/second");
    ASSERT_TRUE(m_Memory->Copy(source, second));
    ASSERT_TRUE(Write("mem:/src", "rewritten"));
    EXPECT_EQ("original", ReadAll("mem:/second"));
    EXPECT_EQ("rewritten", ReadAll("mem:/src"));
}

TEST_F(MemoryFileSystemTest, WriterOfASharedStoreDoesNotLeaveTheNodeLocked)
{
    ASSERT_TRUE(Write("mem:/src", "abc"));
    FileEntryData source("mem:/src");
    FileEntryData copy("mem:/copy");
    ASSERT_TRUE(m_Memory->Copy(source, copy));
    // A reader keeps the store shared while the source is written and closed.
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/copy", kReadPermission));
    ASSERT_TRUE(Write("mem:/src", "xyz", kAppendPermission));
    EXPECT_FALSE(source.IsLocked());
    EXPECT_TRUE(Write("mem:/src", "again"));
    EXPECT_EQ("again", ReadAll("mem:/src"));
    EXPECT_EQ("abc", ReadAll("mem:/copy"));
}

TEST_F(MemoryFileSystemTest, KeysIgnoreLetterCaseAndListingKeepsTheFirstName)
{
    ASSERT_TRUE(Write("mem:/Dir/File.TXT", "1"));
    EXPECT_EQ("1", ReadAll("mem:/dir/file.txt"));
    EXPECT_FALSE(FileEntryData("mem:/DIR").Exists()) << "parents are not made";
    ASSERT_TRUE(FileEntryData("mem:/Dir").CreateDirectory());
    EXPECT_TRUE(FileEntryData("mem:/dIR").IsDirectory());
    EXPECT_EQ((std::vector<std::string>{"mem:/Dir/File.TXT"}), List("mem:/dir", false));
}

TEST_F(MemoryFileSystemTest, CreateDirectoryTwiceReportsAlreadyExists)
{
    FileEntryData dir("mem:/d");
    ASSERT_TRUE(dir.CreateDirectory());
    EXPECT_TRUE(dir.IsDirectory());
    EXPECT_FALSE(dir.CreateDirectory());
    EXPECT_EQ(kFileSystemErrorAlreadyExists, dir.GetLastError());
    FileEntryData file("mem:/f");
    EXPECT_TRUE(file.CreateFile());
    EXPECT_FALSE(file.CreateFile());
}

TEST_F(MemoryFileSystemTest, DeleteHonoursChildrenButNotSiblingsSharingTheName)
{
    ASSERT_TRUE(FileEntryData("mem:/dir").CreateDirectory());
    ASSERT_TRUE(Write("mem:/dir-sibling", "s"));
    ASSERT_TRUE(Write("mem:/dir2", "s"));
    EXPECT_TRUE(FileEntryData("mem:/dir").Delete(false));
    EXPECT_TRUE(FileEntryData("mem:/dir-sibling").Exists());

    ASSERT_TRUE(FileEntryData("mem:/tree").CreateDirectory());
    ASSERT_TRUE(Write("mem:/tree/leaf", "l"));
    FileEntryData tree("mem:/tree");
    EXPECT_FALSE(tree.Delete(false));
    EXPECT_TRUE(FileEntryData("mem:/tree/leaf").Exists());
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(FileEntryData("mem:/tree/leaf").Exists());
    EXPECT_FALSE(FileEntryData("mem:/").Delete(true)) << "the root stays";
}

TEST_F(MemoryFileSystemTest, MovingADirectoryMovesEverythingBelowIt)
{
    ASSERT_TRUE(FileEntryData("mem:/from").CreateDirectory());
    ASSERT_TRUE(FileEntryData("mem:/from/sub").CreateDirectory());
    ASSERT_TRUE(Write("mem:/from/sub/f", "data"));
    FileEntryData from("mem:/from");
    FileEntryData to("mem:/to");
    ASSERT_TRUE(m_Memory->Move(from, to));
    EXPECT_FALSE(from.Exists());
    EXPECT_EQ("data", ReadAll("mem:/to/sub/f"));
    EXPECT_EQ((std::vector<std::string>{"mem:/to/sub", "mem:/to/sub/f"}), List("mem:/to", true));

    ASSERT_TRUE(FileEntryData("mem:/other").CreateDirectory());
    FileEntryData other("mem:/other");
    EXPECT_FALSE(m_Memory->Move(to, other)) << "onto an existing directory";
    FileEntryData inside("mem:/to/sub/inner");
    EXPECT_FALSE(m_Memory->Move(to, inside)) << "into itself";
    EXPECT_EQ("data", ReadAll("mem:/to/sub/f"));
}

TEST_F(MemoryFileSystemTest, MoveRefusesAFileOpenForWriting)
{
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/busy", kWritePermission));
    FileEntryData busy("mem:/busy");
    FileEntryData target("mem:/target");
    EXPECT_FALSE(m_Memory->Move(busy, target));
    EXPECT_TRUE(busy.Exists());
}

TEST_F(MemoryFileSystemTest, ListingFiltersAndRelativeNames)
{
    ASSERT_TRUE(FileEntryData("mem:/d").CreateDirectory());
    ASSERT_TRUE(Write("mem:/d/keep", ""));
    ASSERT_TRUE(Write("mem:/d/old.TMP", ""));
    ASSERT_TRUE(Write("mem:/d/.hidden", ""));
    ASSERT_TRUE(Write("mem:/d/backup~", ""));
    ASSERT_TRUE(FileEntryData("mem:/d/CVS").CreateDirectory());
    struct Case
    {
        uint32_t filter;
        std::vector<std::string> names;
    } cases[] = {
        {kEnumerateAll, {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/backup~", "mem:/d/keep", "mem:/d/old.TMP"}},
        {kEnumerateSkipTemporaryFiles, {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/backup~", "mem:/d/keep"}},
        {kEnumerateSkipIgnoredNames, {"mem:/d/keep", "mem:/d/old.TMP"}},
        {kEnumerateDirectoriesOnly, {"mem:/d/CVS"}},
        {kEnumerateVisibleFilesOnly, {"mem:/d/.hidden", "mem:/d/backup~", "mem:/d/keep", "mem:/d/old.TMP"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, List("mem:/d", false, c.filter)) << c.filter;
    EXPECT_EQ((std::vector<std::string>{"<failed>"}), List("mem:/missing", false));
}

TEST_F(MemoryFileSystemTest, BufferEntryNeverFreesOrOverrunsTheCallersBuffer)
{
    char buffer[8] = "abcdefg";
    {
        FileEntryData entry = MakeMemoryFileEntry(kMemFile, kReadWritePermission, buffer, 4, false);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kReadWritePermission));
        uint64_t written = 0;
        EXPECT_FALSE(accessor.WriteAt(2, 4, "WXYZ", &written));
        EXPECT_EQ(2u, written);
    }
    EXPECT_STREQ("abWXefg", buffer);
}

TEST_F(MemoryFileSystemTest, RingBufferPassesBytesAndEndsWhenTheWriterFinishes)
{
    RingBufferMemoryFileData* ring = DAVOR_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    std::vector<uint8_t> data(RingBufferMemoryFileData::kBlockSize * 2 + 100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(data.size(), ring->Write(0, data.size(), data.data()));
    ring->FinishWriting();
    EXPECT_EQ(data.size(), ring->GetSize());
    std::vector<uint8_t> out(data.size() + 10);
    EXPECT_EQ(data.size(), ring->Read(0, out.size(), out.data())) << "a finished stream ends instead of waiting";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));

    ring->ReleaseBefore(RingBufferMemoryFileData::kBlockSize + 1);
    EXPECT_EQ(0u, ring->Read(0, 1, out.data())) << "released bytes are gone";
    uint8_t byte = 0;
    EXPECT_EQ(1u, ring->Read(RingBufferMemoryFileData::kBlockSize, 1, &byte));
    EXPECT_EQ(data[RingBufferMemoryFileData::kBlockSize], byte);
    ring->Release();
}

TEST_F(MemoryFileSystemTest, BoundedRingBufferStopsANonBlockingWriter)
{
    RingBufferMemoryFileData* ring = DAVOR_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    ring->SetUnbounded(false);
    ring->SetBlocking(false);
    std::vector<uint8_t> data(RingBufferMemoryFileData::kBlockSize * 5);
    EXPECT_EQ(RingBufferMemoryFileData::kBlockSize * 4, ring->Write(0, data.size(), data.data()));
    ring->ReleaseBefore(RingBufferMemoryFileData::kBlockSize);
    EXPECT_EQ(RingBufferMemoryFileData::kBlockSize, ring->Write(0, data.size(), data.data()));
    ring->Release();
}
