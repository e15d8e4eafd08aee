#include "Runtime/File/File.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
std::vector<std::string> g_Printed;
bool Capture(int, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_Printed.push_back(buffer);
    return false;
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/filetestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        g_Printed.clear();
        SetConsolePrintHook(Capture);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        SetCurrentDirectory("");
        DeleteFileOrDirectory(m_Root.c_str());
    }
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    std::string m_Root;
};
}

TEST_F(FileTest, WriteThenReadWholeFile)
{
    std::string path = Path("text.txt");
    ASSERT_TRUE(WriteBytesToFile("line one\nline two", 17, path.c_str()));
    core::string text;
    ASSERT_TRUE(ReadTextFile(text, path.c_str()));
    EXPECT_STREQ("line one\nline two", text.c_str());
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(ReadBytesFromFile(bytes, path.c_str()));
    EXPECT_EQ(17u, bytes.size());
    EXPECT_EQ('l', bytes[0]);
    char range[4] = {};
    EXPECT_EQ(3u, ReadFromFile(path.c_str(), range, 5, 3));
    EXPECT_STREQ("one", range);
    EXPECT_EQ(0u, ReadFromFile(Path("missing").c_str(), range, 0, 3));
    EXPECT_EQ(17, GetFileLength(path.c_str()));
}

TEST_F(FileTest, EmptyAndMissingFiles)
{
    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty").c_str()));
    core::string text("stale");
    EXPECT_TRUE(ReadTextFile(text, Path("empty").c_str()));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadTextFile(text, Path("missing").c_str()));
    dynamic_array<uint8_t> bytes;
    EXPECT_FALSE(ReadBytesFromFile(bytes, Path("missing").c_str()));
    EXPECT_FALSE(ReadTextFile(text, m_Root.c_str()));
}

TEST_F(FileTest, FileKeepsPositionAcrossReadsAndWrites)
{
    std::string path = Path("pos");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kWritePermission));
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_TRUE(file.Write("def", 3));
    EXPECT_EQ(6, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Write("x", 1));

    ASSERT_TRUE(file.Open(path.c_str(), kReadPermission));
    char buffer[8] = {};
    EXPECT_EQ(2u, file.Read(2, buffer, 2));
    EXPECT_STREQ("cd", buffer);
    EXPECT_EQ(4, file.GetPosition());
    EXPECT_EQ(2u, file.Read(buffer, 8));
    EXPECT_EQ(0, memcmp("ef", buffer, 2));
    EXPECT_EQ(6, file.GetFileLength());
    EXPECT_TRUE(file.Lock(kFileLockShared));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, OpeningMissingFileWithoutRetryFailsClosed)
{
    File file;
    EXPECT_FALSE(file.Open(Path("missing").c_str(), kReadPermission));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, RetryFlagWaitsForAFileThatAppears)
{
    std::string path = Path("late");
    std::thread writer([path] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteBytesToFile("x", 1, path.c_str());
    });
    File file;
    bool opened = file.Open(path.c_str(), kReadPermission, kFileFlagRetryOpen);
    writer.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(1, file.GetFileLength());
}

TEST_F(FileTest, ExistenceAndTypeTests)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("f").c_str()));
    struct Case
    {
        std::string path;
        bool exists;
        bool isFile;
        bool isDirectory;
    } cases[] = {
        {Path("f"), true, true, false},
        {m_Root, true, false, true},
        {Path("missing"), false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.exists, FileOrDirectoryExists(c.path.c_str())) << c.path;
        EXPECT_EQ(c.isFile, IsFileCreated(c.path.c_str())) << c.path;
        EXPECT_EQ(c.isDirectory, IsDirectoryCreated(c.path.c_str())) << c.path;
    }
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath("x"));
}

TEST_F(FileTest, CreateDirectoryOnRegularFileFailsQuietly)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("f").c_str()));
    EXPECT_FALSE(CreateDirectory(Path("f").c_str()));
    EXPECT_TRUE(g_Printed.empty());
    EXPECT_TRUE(CreateDirectory(m_Root.c_str()));
}

TEST_F(FileTest, CreateDirectoryFailurePrintsToConsole)
{
    SetCurrentDirectory("/cwd");
    std::string path = Path("no/parent");
    EXPECT_FALSE(CreateDirectory(path.c_str()));
    ASSERT_EQ(1u, g_Printed.size());
    EXPECT_EQ("CreateDirectory '" + path + "' failed:  (current dir: /cwd)\n", g_Printed[0]);
}

TEST_F(FileTest, CreateDirectoryRecursiveBuildsEveryLevel)
{
    std::string path = Path("a/b/c");
    EXPECT_TRUE(CreateDirectoryRecursive(path.c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b").c_str()));
    EXPECT_TRUE(IsDirectoryCreated(path.c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive((path + "/").c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive(""));

    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("file").c_str()));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file/sub/deeper").c_str()));
    EXPECT_FALSE(CreateDirectorySafe(Path("file").c_str(), true));
    EXPECT_TRUE(CreateDirectorySafe(Path("x/y").c_str(), true));
    EXPECT_FALSE(CreateDirectorySafe(Path("p/q").c_str(), false));
}

TEST_F(FileTest, RelativeDirectoriesFollowCurrentDirectory)
{
    ASSERT_TRUE(SetCurrentDirectory(m_Root.c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive("rel/one"));
    EXPECT_TRUE(IsDirectoryCreated(Path("rel/one").c_str()));
    EXPECT_STREQ(Path("rel").c_str(), ResolveFilePath("rel").c_str());
}

TEST_F(FileTest, CreateFileAndDeleteIfExists)
{
    EXPECT_TRUE(CreateFile(Path("new").c_str()));
    EXPECT_TRUE(IsFileCreated(Path("new").c_str()));
    EXPECT_TRUE(CreateFile(Path("new").c_str()));
    EXPECT_FALSE(CreateFile(m_Root.c_str()));
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(Path("new").c_str(), false));
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists(Path("new").c_str(), false));
}

TEST_F(FileTest, FolderContentsNamingModes)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("dir/sub").c_str()));
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("dir/f").c_str()));
    SetCurrentDirectory(m_Root.c_str());

    std::set<core::string> relative;
    ASSERT_TRUE(GetFolderContentsAtPath("dir", relative, kFolderContentsRelativeToCurrentDirectory));
    EXPECT_EQ((std::set<core::string>{core::string("dir/f"), core::string("dir/sub")}), relative);

    std::set<core::string> stripped;
    ASSERT_TRUE(GetFolderContentsAtPath("dir", stripped, kFolderContentsWithoutPrefix, Path("dir").c_str()));
    EXPECT_EQ((std::set<core::string>{core::string("f"), core::string("sub")}), stripped);

    std::set<core::string> full;
    ASSERT_TRUE(GetFolderContentsAtPath("dir", full, kFolderContentsFullPath));
    EXPECT_EQ((std::set<core::string>{core::string(Path("dir/f").c_str()), core::string(Path("dir/sub").c_str())}), full);
}

TEST_F(FileTest, FileInUseWhileLocked)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("f").c_str()));
    File file;
    ASSERT_TRUE(file.Open(Path("f").c_str(), kReadPermission));
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("f").c_str()));
    ASSERT_TRUE(file.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("f").c_str()));
    EXPECT_TRUE(IsFileOrDirectoryInUse(m_Root.c_str()));
    file.Close();
    EXPECT_FALSE(IsFileOrDirectoryInUse(m_Root.c_str()));
}

TEST_F(FileTest, FileFlagsNeedAnExistingPath)
{
    EXPECT_FALSE(SetFileFlags(Path("missing").c_str(), kFileFlagExcludeFromBackup, kFileFlagExcludeFromBackup));
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("f").c_str()));
    EXPECT_TRUE(SetFileFlags(Path("f").c_str(), 0, 0));
}

TEST_F(FileTest, TemporaryCacheDirectories)
{
    EXPECT_TRUE(CreateTemporaryCacheDirectory((m_Root + "/").c_str(), 0).empty());
    core::string made = CreateTemporaryCacheDirectory((m_Root + "/").c_str(), 3);
    ASSERT_EQ(m_Root.size() + 1 + 32, made.size());
    EXPECT_TRUE(IsDirectoryCreated(made.c_str()));

    g_Printed.clear();
    EXPECT_TRUE(CreateTemporaryCacheDirectory(Path("no/such/").c_str(), 2).empty());
    ASSERT_EQ(2u, g_Printed.size());
    EXPECT_EQ(0u, g_Printed[0].find("Failed to create temporary cache directory '" + Path("no/such/")));
}
