#include "Runtime/VirtualFileSystem/FileSystemMove.h"

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <csignal>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
class SafeMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/safemoveXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        GetFileSystem().AcquireMemoryFileSystem();
    }
    void TearDown() override
    {
        GetFileSystem().Delete(m_Root.c_str(), true);
        GetFileSystem().ReleaseMemoryFileSystem();
    }
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }

    static bool Write(const std::string& path, const std::string& data)
    {
        FileAccessor accessor;
        uint64_t written = 0;
        return accessor.Open(path.c_str(), kWritePermission) && accessor.Write(data.size(), data.data(), &written) &&
               accessor.Close();
    }
    static std::string Read(const std::string& path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path.c_str(), kReadPermission))
            return "<missing>";
        std::string data(accessor.Size(), '\0');
        uint64_t got = 0;
        if (!data.empty())
            accessor.Read(data.size(), &data[0], &got);
        return data;
    }
    static bool Exists(const std::string& path) { return FileEntryData(path.c_str()).Exists(); }

    std::string m_Root;
};

// A handler over the memory file system's paths that cannot write anything: copies into it fail.
class ReadOnlyMemory : public MemoryFileSystem
{
public:
    ReadOnlyMemory() : MemoryFileSystem("ro:/") {}
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t* written) override
    {
        *written = 0;
        return false;
    }
    bool Move(FileEntryData& source, FileEntryData& destination) override { return MemoryFileSystem::Move(source, destination); }
};
}

TEST_F(SafeMoveTest, SameHandlerRenamesAcrossHandlersCopiesAndDeletes)
{
    ASSERT_TRUE(Write(Path("a"), "local"));
    FileEntryData a(Path("a").c_str());
    FileEntryData b(Path("b").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(a, b, kMoveFlagsNone));
    EXPECT_FALSE(Exists(Path("a")));
    EXPECT_EQ("local", Read(Path("b")));

    FileEntryData inMemory("mem:/b");
    ASSERT_TRUE(MoveFileOrDirectory(b, inMemory, kMoveFlagsNone));
    EXPECT_FALSE(Exists(Path("b")));
    EXPECT_EQ("local", Read("mem:/b"));
}

TEST_F(SafeMoveTest, ReplacedDestinationLeavesNoBackupAfterSuccess)
{
    ASSERT_TRUE(Write("mem:/new", "new"));
    ASSERT_TRUE(Write(Path("dest"), "old"));
    FileEntryData source("mem:/new");
    FileEntryData destination(Path("dest").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(source, destination, kMoveFlagKeepBackup));
    EXPECT_EQ("new", Read(Path("dest")));
    EXPECT_FALSE(Exists(Path("dest.bak")));
    EXPECT_FALSE(Exists("mem:/new"));
}

TEST_F(SafeMoveTest, FailedCrossHandlerMoveKeepsTheOldDestination)
{
    ReadOnlyMemory readOnly;
    ASSERT_TRUE(GetFileSystem().Mount(&readOnly));
    {
        FileAccessor seed;
        ASSERT_TRUE(seed.Open("ro:/dest", kWritePermission));
        ASSERT_TRUE(seed.Close());
        // Give the destination bytes through the base class, which can still write.
        FileEntryData entry("ro:/dest");
        ASSERT_TRUE(readOnly.MemoryFileSystem::Open(entry, kWritePermission, 0));
        uint64_t written = 0;
        ASSERT_TRUE(readOnly.MemoryFileSystem::Write(entry, 3, "old", &written));
        readOnly.Close(entry);
    }
    ASSERT_TRUE(Write(Path("src"), "new"));
    for (uint32_t flags : {uint32_t(kMoveFlagsNone), uint32_t(kMoveFlagKeepBackup)})
    {
        FileEntryData source(Path("src").c_str());
        FileEntryData destination("ro:/dest");
        EXPECT_FALSE(MoveFileOrDirectory(source, destination, flags)) << flags;
        EXPECT_EQ("old", Read("ro:/dest")) << flags;
        EXPECT_FALSE(Exists("ro:/dest.bak")) << flags;
        EXPECT_EQ("new", Read(Path("src"))) << flags;
    }
    GetFileSystem().Unmount(&readOnly);
}

TEST_F(SafeMoveTest, DirectoryMovesAcrossHandlersWithItsContents)
{
    ASSERT_TRUE(FileEntryData(Path("dir").c_str()).CreateDirectory());
    ASSERT_TRUE(FileEntryData(Path("dir/sub").c_str()).CreateDirectory());
    ASSERT_TRUE(Write(Path("dir/sub/f"), "deep"));
    ASSERT_TRUE(Write(Path("dir/g"), "top"));
    FileEntryData source(Path("dir").c_str());
    FileEntryData destination("mem:/moved");
    ASSERT_TRUE(MoveFileOrDirectory(source, destination, kMoveFlagsNone));
    EXPECT_FALSE(Exists(Path("dir")));
    EXPECT_FALSE(Exists(Path("dir.tmp")));
    EXPECT_EQ("deep", Read("mem:/moved/sub/f"));
    EXPECT_EQ("top", Read("mem:/moved/g"));
}

TEST_F(SafeMoveTest, CopyOfEmptyFileAndKeepExisting)
{
    ASSERT_TRUE(Write(Path("empty"), ""));
    FileEntryData empty(Path("empty").c_str());
    FileEntryData target("mem:/empty");
    ASSERT_TRUE(CopyFileOrDirectory(empty, target, kMoveFlagsNone));
    EXPECT_TRUE(Exists("mem:/empty"));
    EXPECT_EQ("", Read("mem:/empty"));

    ASSERT_TRUE(Write(Path("src"), "new"));
    ASSERT_TRUE(Write("mem:/kept", "kept"));
    FileEntryData source(Path("src").c_str());
    FileEntryData kept("mem:/kept");
    EXPECT_TRUE(CopyFileOrDirectory(source, kept, kMoveFlagKeepExisting));
    EXPECT_EQ("kept", Read("mem:/kept"));
    EXPECT_TRUE(CopyFileOrDirectory(source, kept, kMoveFlagReplace));
    EXPECT_EQ("new", Read("mem:/kept"));

    FileEntryData nowhere;
    EXPECT_FALSE(CopyFileOrDirectory(nowhere, kept, kMoveFlagsNone));
    EXPECT_FALSE(MoveFileOrDirectory(source, nowhere, kMoveFlagsNone));
}

TEST_F(SafeMoveTest, ChainPrefersTheLastMemberAndListsEveryMember)
{
    MemoryFileSystem archive("/data");
    HandlerChain chain;
    chain.Add(&GetFileSystem().GetLocalHandler());
    chain.Add(&archive);
    ASSERT_TRUE(FileEntryData(Path("data").c_str()).CreateDirectory());
    ASSERT_TRUE(Write(Path("data/both"), "disk"));
    ASSERT_TRUE(Write(Path("data/diskonly"), "disk only"));
    {
        FileEntryData entry;
        archive.AttachEntry(entry);
        entry.Set("/data/both");
        archive.AttachEntry(entry);
        ASSERT_TRUE(archive.Open(entry, kWritePermission, 0));
        uint64_t written = 0;
        ASSERT_TRUE(archive.Write(entry, 7, "archive", &written));
        archive.Close(entry);
    }
    // Entries bound to the chain: the archive's member answers "both" since it is the last added.
    auto readThroughChain = [&](const std::string& path) {
        FileEntryData entry(path.c_str());
        chain.AttachEntry(entry);
        FileAccessor accessor;
        if (!accessor.Open(entry, kReadPermission))
            return std::string("<missing>");
        std::string data(accessor.Size(), '\0');
        uint64_t got = 0;
        accessor.Read(data.size(), &data[0], &got);
        return data;
    };
    EXPECT_EQ("archive", readThroughChain("/data/both"));
    EXPECT_EQ("disk only", readThroughChain(Path("data/diskonly")));
    EXPECT_EQ("<missing>", readThroughChain(Path("data/nothing")));

    FileEntryData both("/data/both");
    chain.AttachEntry(both);
    EXPECT_TRUE(chain.Exists(both));
    EXPECT_EQ(7u, chain.Size(both));
    EXPECT_TRUE(chain.HandlesPath("anything"));
    EXPECT_STREQ("Chain", chain.GetName());
}

TEST_F(SafeMoveTest, PlayerDataHandlerBecomesTheRootChainOnce)
{
    MemoryFileSystem playerData("/pd");
    FileSystem& fs = GetFileSystem();
    EXPECT_EQ(static_cast<FileSystemHandler*>(&fs.GetLocalHandler()), &fs.GetRootHandler());
    fs.InstallPlayerDataHandler(&playerData);
    FileSystemHandler* root = &fs.GetRootHandler();
    EXPECT_STREQ("Chain", root->GetName());
    EXPECT_EQ(root, fs.FindHandler(Path("x").c_str()));
    MemoryFileSystem other("/other");
    fs.InstallPlayerDataHandler(&other);
    EXPECT_EQ(root, &fs.GetRootHandler());
    // The file system outlives this test's handler only in this process; put it away.
    DestroyFileSystem();
    GetFileSystem().AcquireMemoryFileSystem();
}

TEST_F(SafeMoveTest, PlayerDataArchiveAnswersBeforeTheDiskUnderTheDataFolder)
{
    std::string data = Path("Data");
    ASSERT_TRUE(FileEntryData(data.c_str()).CreateDirectory());
    FileSystem& fs = GetFileSystem();
    EXPECT_FALSE(fs.MountPlayerDataArchive(data.c_str(), (data + "/data.ruzed3i").c_str()));
    EXPECT_EQ(static_cast<FileSystemHandler*>(&fs.GetLocalHandler()), &fs.GetRootHandler()) << "no archive, no chain";

    std::string archivePath = data + "/data.ruzed3i";
    {
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Begin(archivePath.c_str()));
        ASSERT_TRUE(creator.BeginBlock(false, 0, 1, 4096));
        ASSERT_TRUE(creator.AddData("archived", 8));
        ASSERT_TRUE(creator.AddNode("globalgamemanagers", 0, 0, 8));
        ASSERT_TRUE(creator.End(nullptr));
    }
    ASSERT_TRUE(Write(data + "/globalgamemanagers", "on disk"));
    ASSERT_TRUE(Write(data + "/diskonly", "disk"));
    ASSERT_TRUE(fs.MountPlayerDataArchive(data.c_str(), archivePath.c_str()));
    EXPECT_STREQ("Chain", fs.GetRootHandler().GetName());
    EXPECT_EQ("archived", Read(data + "/globalgamemanagers"));
    EXPECT_EQ("disk", Read(data + "/diskonly"));
    EXPECT_TRUE(Exists(data + "/globalgamemanagers"));
    DestroyFileSystem();
    GetFileSystem().AcquireMemoryFileSystem();
}
