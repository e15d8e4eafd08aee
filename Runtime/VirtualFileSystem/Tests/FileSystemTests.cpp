#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/vfstestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
    }
    void TearDown() override
    {
        GetFileSystem().SetCurrentDirectory("");
        GetFileSystem().Delete(m_Root.c_str(), true);
    }
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    std::string m_Root;
};

bool WriteAll(const std::string& path, const std::string& data)
{
    FileEntryData entry(path.c_str());
    FileAccessor accessor;
    if (!accessor.Open(entry, kWritePermission))
        return false;
    uint64_t written = 0;
    bool ok = accessor.Write(data.size(), data.data(), &written);
    return accessor.Close() && ok && written == data.size();
}
}

TEST_F(FileSystemTest, CurrentDirectoryRefusesPathsThatDoNotFit)
{
    FileSystem& fs = GetFileSystem();
    std::string longest(1039, 'a');
    ASSERT_TRUE(fs.SetCurrentDirectory(longest.c_str()));
    EXPECT_EQ(1039u, fs.GetCurrentDirectory().size());
    EXPECT_FALSE(fs.SetCurrentDirectory((longest + "b").c_str()));
    EXPECT_STREQ(longest.c_str(), fs.GetCurrentDirectory().c_str());
    EXPECT_TRUE(fs.SetCurrentDirectory(""));
    EXPECT_TRUE(fs.GetCurrentDirectory().empty());
}

TEST_F(FileSystemTest, ResolvesRelativePathsAgainstCurrentDirectory)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_STREQ("rel/file", fs.ResolvePath("rel/file").c_str());
    fs.SetCurrentDirectory("/data");
    EXPECT_STREQ("/data/rel/file", fs.ResolvePath("rel/file").c_str());
    EXPECT_STREQ("/abs", fs.ResolvePath("/abs").c_str());
    EXPECT_STREQ("", fs.ResolvePath("").c_str());
    fs.SetCurrentDirectory("/data/");
    EXPECT_STREQ("/data/x", fs.ResolvePath("x").c_str());
}

TEST_F(FileSystemTest, AbsolutePathsStartWithSlash)
{
    struct Case
    {
        const char* path;
        bool absolute;
    } cases[] = {{"/", true}, {"/a/b", true}, {"a/b", false}, {"", false}, {"./a", false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.absolute, GetFileSystem().IsAbsolutePath(c.path)) << (c.path ? c.path : "null");
}

TEST_F(FileSystemTest, EntriesReportExistenceAndAlreadyExists)
{
    std::string dir = Path("d");
    FileEntryData entry(dir.c_str());
    EXPECT_FALSE(entry.Exists());
    ASSERT_TRUE(entry.GetHandler()->CreateDirectory(entry));
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.IsDirectory());
    EXPECT_FALSE(entry.GetHandler()->CreateDirectory(entry));
    EXPECT_EQ(static_cast<int32_t>(kFileSystemErrorAlreadyExists), entry.GetLastError());
    EXPECT_EQ(0u, entry.Size());

    FileEntryData missing(Path("none/deeper").c_str());
    EXPECT_FALSE(missing.GetHandler()->CreateDirectory(missing));
    EXPECT_EQ(static_cast<int32_t>(kFileSystemErrorNotFound), missing.GetLastError());
}

TEST_F(FileSystemTest, AccessorWritesReadsAndReportsSize)
{
    std::string path = Path("f.bin");
    ASSERT_TRUE(WriteAll(path, "hello world"));
    FileEntryData entry(path.c_str());
    EXPECT_EQ(11, entry.GetHandler()->Size(entry));

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kReadPermission));
    EXPECT_EQ(11, accessor.Size());
    char buffer[16] = {};
    uint64_t read = 0;
    ASSERT_TRUE(accessor.ReadAt(6, 100, buffer, &read));
    EXPECT_EQ(5u, read);
    EXPECT_STREQ("world", buffer);
    ASSERT_TRUE(accessor.ReadAt(0, 5, buffer, &read));
    ASSERT_TRUE(accessor.Read(1, buffer + 5, &read));
    EXPECT_EQ(0, memcmp("hello ", buffer, 6));
    EXPECT_TRUE(accessor.Close());
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(accessor.ReadAt(0, 1, buffer, &read));
}

TEST_F(FileSystemTest, OpeningMissingFileOrDirectoryFails)
{
    FileAccessor accessor;
    FileEntryData missing(Path("missing").c_str());
    EXPECT_FALSE(accessor.Open(missing, kReadPermission));
    FileEntryData dir(m_Root.c_str());
    EXPECT_FALSE(accessor.Open(dir, kReadPermission));
    EXPECT_FALSE(accessor.IsOpen());
}

TEST_F(FileSystemTest, WriteCutShortByTheSystemIsAFailure)
{
    std::string path = Path("limited");
    // The file-size limit makes the system accept only part of the write.
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = 100;
            limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            FileEntryData entry(path.c_str());
            FileAccessor accessor;
            if (!accessor.Open(entry, kWritePermission))
                exit(2);
            std::string data(1000, 'x');
            uint64_t written = 0;
            bool ok = accessor.Write(data.size(), data.data(), &written);
            exit(!ok && written == 100 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FileSystemTest, DeleteRespectsRecursion)
{
    ASSERT_EQ(0, mkdir(Path("tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir(Path("tree/sub").c_str(), 0755));
    ASSERT_TRUE(WriteAll(Path("tree/sub/f"), "x"));
    EXPECT_FALSE(GetFileSystem().Delete(Path("tree").c_str(), false));
    EXPECT_TRUE(GetFileSystem().Delete(Path("tree").c_str(), true));
    EXPECT_FALSE(FileEntryData(Path("tree").c_str()).Exists());
    EXPECT_FALSE(GetFileSystem().Delete(Path("tree").c_str(), true));
}

TEST_F(FileSystemTest, EnumerateListsChildrenOptionallyRecursively)
{
    ASSERT_EQ(0, mkdir(Path("sub").c_str(), 0755));
    ASSERT_TRUE(WriteAll(Path("a"), ""));
    ASSERT_TRUE(WriteAll(Path("sub/b"), ""));
    FileEntryInfoList flat;
    ASSERT_TRUE(GetFileSystem().Enumerate(m_Root.c_str(), flat, false, kEnumerateAll));
    EXPECT_EQ(2u, flat.Count());
    FileEntryInfoList deep;
    ASSERT_TRUE(GetFileSystem().Enumerate(m_Root.c_str(), deep, true, kEnumerateAll));
    std::vector<std::string> names;
    for (uint64_t i = 0; i < deep.Count(); ++i)
        names.push_back(deep[i].path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{Path("a"), Path("sub"), Path("sub/b")}), names);
    EXPECT_FALSE(GetFileSystem().Enumerate(Path("missing").c_str(), flat, false, kEnumerateAll));
}

TEST_F(FileSystemTest, LockedFileIsInUseForItselfAndItsDirectory)
{
    ASSERT_TRUE(WriteAll(Path("locked"), "data"));
    FileEntryData entry(Path("locked").c_str());
    FileEntryData dir(m_Root.c_str());
    FileSystemHandler* handler = entry.GetHandler();
    EXPECT_FALSE(handler->IsLocked(entry));
    // Locking opens the file and keeps it open while the lock lasts.
    ASSERT_TRUE(handler->Lock(entry, kFileLockExclusive));
    EXPECT_NE(nullptr, entry.GetFileData());
    EXPECT_TRUE(handler->IsLocked(entry));
    EXPECT_TRUE(handler->IsLocked(dir));

    FileEntryData other(Path("locked").c_str());
    EXPECT_FALSE(handler->Lock(other, kFileLockExclusive));
    EXPECT_EQ(nullptr, other.GetFileData());
    EXPECT_FALSE(handler->Lock(other, kFileLockUnlock));

    ASSERT_TRUE(handler->Lock(entry, kFileLockUnlock));
    EXPECT_EQ(nullptr, entry.GetFileData());
    EXPECT_FALSE(handler->IsLocked(dir));
}

TEST_F(FileSystemTest, ApplicationPathsNameTheExecutablesFolder)
{
    // The player's application is its bundle: the folder that holds the executable.
    core::string app = GetFileSystem().GetApplicationPath();
    core::string contents = GetFileSystem().GetApplicationContentsPath();
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(0u, std::string(executable).find(std::string(app.c_str()) + "/"));
    EXPECT_STREQ(app.c_str(), contents.c_str());
    EXPECT_TRUE(GetFileSystem().GetLastErrorMessage().empty());
}
