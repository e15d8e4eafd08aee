#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
class LocalFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/localfsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
    }
    void TearDown() override { GetFileSystem().Delete(m_Root.c_str(), true); }
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    bool Write(const std::string& name, const std::string& data)
    {
        FileAccessor accessor;
        uint64_t written = 0;
        return accessor.Open(Path(name).c_str(), kWritePermission) && accessor.Write(data.size(), data.data(), &written) &&
               accessor.Close();
    }

    std::string m_Root;
    LocalFileSystemPosix& Local() { return static_cast<LocalFileSystemPosix&>(GetFileSystem().GetLocalHandler()); }
};
}

TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAndAppend)
{
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(Path("missing").c_str(), kReadPermission));
    EXPECT_EQ(kFileSystemErrorNotFound, accessor.GetEntry().GetLastError());
    ASSERT_TRUE(accessor.Open(Path("rw").c_str(), kReadWritePermission)) << "read-write creates a missing file";
    accessor.Close();

    ASSERT_TRUE(Write("f", "hello"));
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kAppendPermission));
    uint64_t count = 0;
    ASSERT_TRUE(accessor.Write(3, "abc", &count));
    accessor.Close();
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kReadPermission));
    char buffer[16] = {};
    ASSERT_TRUE(accessor.Read(sizeof(buffer), buffer, &count));
    EXPECT_STREQ("helloabc", buffer);
    EXPECT_FALSE(accessor.Read(1, buffer, &count)) << "the end of the file reads nothing";
    EXPECT_EQ(0u, count);
    accessor.Close();

    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kWritePermission));
    accessor.Close();
    EXPECT_EQ(0u, FileEntryData(Path("f").c_str()).Size());
}

TEST_F(LocalFileSystemTest, SeekFromTheEndAddsTheOffset)
{
    ASSERT_TRUE(Write("f", std::string(100, 'x')));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("f").c_str(), kReadPermission));
    ASSERT_TRUE(accessor.Seek(10, kSeekEnd));
    EXPECT_EQ(110, accessor.Position());
    ASSERT_TRUE(accessor.Seek(-5, kSeekCurrent));
    EXPECT_EQ(105, accessor.Position());
    EXPECT_FALSE(accessor.Seek(-1, kSeekBegin));
}

TEST_F(LocalFileSystemTest, PathFormsAndParents)
{
    LocalFileSystemPosix& local = Local();
    core::string parent;
    struct Case
    {
        const char* path;
        bool ok;
        const char* parent;
    } cases[] = {
        {"name", false, ""},
        {"/a/b/", true, "/a"},
        {"/x", true, ""},
        {"a\\b\\c", true, "a/b"},
    };
    for (const Case& c : cases)
    {
        parent = "";
        EXPECT_EQ(c.ok, local.GetParentDirectory(c.path, parent)) << c.path;
        EXPECT_STREQ(c.parent, parent.c_str()) << c.path;
    }
    EXPECT_STREQ("c", local.GetFileName("a\\b\\c"));
    EXPECT_STREQ("/abs", local.ToAbsolutePath("/abs").c_str());
}

TEST_F(LocalFileSystemTest, DeleteNeedsRecursionForContents)
{
    FileEntryData dir(Path("d").c_str());
    ASSERT_TRUE(dir.CreateDirectory());
    ASSERT_TRUE(Write("d/f", "x"));
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(dir.Exists());
    EXPECT_FALSE(dir.Delete(true));
}

TEST_F(LocalFileSystemTest, IsLockedWhenTheFileCannotBeOpened)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_TRUE(Write("f", "x"));
    ASSERT_EQ(0, chmod(Path("f").c_str(), 0));
    FileEntryData entry(Path("f").c_str());
    EXPECT_TRUE(entry.IsLocked());
    chmod(Path("f").c_str(), 0644);
}

TEST_F(LocalFileSystemTest, CopyKeepsBytesAndPermissions)
{
    ASSERT_TRUE(Write("empty", ""));
    ASSERT_EQ(0, chmod(Path("empty").c_str(), 0640));
    FileEntryData source(Path("empty").c_str());
    FileEntryData destination(Path("copy").c_str());
    ASSERT_TRUE(Local().Copy(source, destination));
    struct stat st;
    ASSERT_EQ(0, stat(Path("copy").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ(0, st.st_size);

    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 13);
    ASSERT_TRUE(Write("big", big));
    FileEntryData bigSource(Path("big").c_str());
    FileEntryData bigCopy(Path("bigcopy").c_str());
    ASSERT_TRUE(Local().Copy(bigSource, bigCopy));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(bigCopy, kReadPermission));
    std::string read(big.size(), '\0');
    uint64_t got = 0;
    ASSERT_TRUE(accessor.Read(read.size(), &read[0], &got));
    EXPECT_EQ(big.size(), got);
    EXPECT_TRUE(read == big);

    FileEntryData missing(Path("none").c_str());
    EXPECT_FALSE(Local().Copy(missing, destination));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.GetLastError());
}

TEST_F(LocalFileSystemTest, ListingFiltersSizesAndRecursion)
{
    ASSERT_TRUE(FileEntryData(Path("sub").c_str()).CreateDirectory());
    ASSERT_TRUE(FileEntryData(Path(".hiddendir").c_str()).CreateDirectory());
    ASSERT_TRUE(Write("a", "12345"));
    ASSERT_TRUE(Write(".h", "1"));
    ASSERT_TRUE(Write("sub/b", "123"));
    struct Case
    {
        uint32_t filter;
        bool recursive;
        std::vector<std::string> names;
    } cases[] = {
        {kEnumerateVisibleFilesOnly, false, {"a"}},
        // A directory the filter drops is not descended into.
        {kEnumerateVisibleFilesOnly, true, {"a"}},
        {kEnumerateDirectoriesOnly, false, {".hiddendir", "sub"}},
        {kEnumerateSkipIgnoredNames, true, {"a", "sub", "sub/b"}},
    };
    for (const Case& c : cases)
    {
        FileEntryInfoList list;
        ASSERT_TRUE(GetFileSystem().Enumerate(m_Root.c_str(), list, c.recursive, c.filter));
        std::vector<std::string> names;
        for (uint64_t i = 0; i < list.Count(); ++i)
            names.push_back(std::string(list[i].path).substr(m_Root.size() + 1));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(c.names, names) << c.filter;
    }
    FileEntryData root(m_Root.c_str());
    FileEntryInfoList unused;
    uint64_t total = 0;
    ASSERT_TRUE(Local().Enumerate(root, unused, true, total, kEnumerateSizesOnly));
    EXPECT_EQ(0u, unused.Count());
    EXPECT_EQ(9u, total);
}

TEST_F(LocalFileSystemTest, ListingKeepsRowsInPlaceAcrossBlocks)
{
    FileEntryInfoList list;
    FileEntryInfo* first = &list.Add();
    for (int i = 0; i < 100; ++i)
        list.Add(("/p" + std::to_string(i)).c_str(), false, false, false, DateTime());
    EXPECT_EQ(first, &list[0]);
    EXPECT_EQ(101u, list.Count());
    EXPECT_STREQ("/p99", list[100].path);
    EXPECT_FALSE(list.Add(std::string(FileEntryInfo::kPathSize, 'x').c_str(), false, false, false, DateTime()));
    EXPECT_EQ(101u, list.Count());
}

TEST_F(LocalFileSystemTest, MoveRenamesAndReportsMissingSource)
{
    ASSERT_TRUE(Write("from", "x"));
    FileEntryData from(Path("from").c_str());
    FileEntryData to(Path("to").c_str());
    ASSERT_TRUE(Local().Move(from, to));
    EXPECT_TRUE(to.Exists());
    EXPECT_FALSE(Local().Move(from, to));
    EXPECT_EQ(kFileSystemErrorNotFound, from.GetLastError());
}

TEST_F(LocalFileSystemTest, LastModifiedIsInTicksSinceYearOne)
{
    ASSERT_TRUE(Write("f", "x"));
    FileEntryData entry(Path("f").c_str());
    struct stat st;
    ASSERT_EQ(0, stat(Path("f").c_str(), &st));
    EXPECT_EQ(st.st_mtime * 10000000ll + 621355968000000000ll, Local().GetLastModified(entry).ticks);
    FileEntryData missing(Path("none").c_str());
    EXPECT_EQ(0, Local().GetLastModified(missing).ticks);
}
