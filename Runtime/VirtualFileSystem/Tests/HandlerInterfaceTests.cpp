#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/IFileAdapter.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
// A handler that claims paths beginning with its prefix and answers nothing else.
class PrefixHandler : public FileSystemHandler
{
public:
    explicit PrefixHandler(const char* prefix) : m_Prefix(prefix) {}

    bool Open(FileEntryData&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, FileSeekOrigin) override { return false; }
    int64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }
    bool HandlesPath(const char* path) const override { return strncmp(path, m_Prefix, strlen(m_Prefix)) == 0; }
    core::string ToAbsolutePath(const char* path) const override { return core::string(path); }
    bool IsAbsolutePath(const char* path) const override { return HandlesPath(path); }
    void AttachEntry(FileEntryData& entry) override
    {
        entry.SetHandler(this);
        entry.SetAccessorHandler(this);
    }
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Prefix"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool GetFileLocation(FileEntryData&, core::string&, uint64_t&, uint64_t&) override { return false; }
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, uint64_t&, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return true; }

private:
    const char* m_Prefix;
};

class HandlerInterfaceTest : public ::testing::Test
{
protected:
    void TearDown() override { GetFileSystem().SetCurrentDirectory(""); }
};
}

TEST_F(HandlerInterfaceTest, LaterMountedHandlerWinsAndUnmountRestoresTheRoot)
{
    FileSystem& fs = GetFileSystem();
    PrefixHandler first("pre:");
    PrefixHandler second("pre:x");
    EXPECT_EQ(&fs.GetRootHandler(), fs.FindHandler("pre:x/file"));

    EXPECT_FALSE(fs.Mount(nullptr));
    ASSERT_TRUE(fs.Mount(&first));
    EXPECT_FALSE(fs.Mount(&first));
    ASSERT_TRUE(fs.Mount(&second));
    EXPECT_EQ(&second, fs.FindHandler("pre:x/file"));
    EXPECT_EQ(&first, fs.FindHandler("pre:y"));
    EXPECT_EQ(&fs.GetRootHandler(), fs.FindHandler("/other"));

    EXPECT_TRUE(fs.Unmount(&second));
    EXPECT_FALSE(fs.Unmount(&second));
    EXPECT_EQ(&first, fs.FindHandler("pre:x/file"));
    EXPECT_TRUE(fs.Unmount(&first));
    EXPECT_EQ(&fs.GetRootHandler(), fs.FindHandler("pre:x/file"));
}

TEST_F(HandlerInterfaceTest, MemoryFileSystemIsMountedWhileAcquired)
{
    FileSystem& fs = GetFileSystem();
    MemoryFileSystem& memory = fs.GetMemoryFileSystem();
    EXPECT_FALSE(fs.IsMounted(&memory));
    EXPECT_EQ(&memory, &fs.AcquireMemoryFileSystem());
    fs.AcquireMemoryFileSystem();
    EXPECT_TRUE(fs.IsMounted(&memory));
    EXPECT_EQ(&memory, fs.FindHandler("mem:/a"));
    fs.ReleaseMemoryFileSystem();
    EXPECT_TRUE(fs.IsMounted(&memory));
    fs.ReleaseMemoryFileSystem();
    EXPECT_FALSE(fs.IsMounted(&memory));
    // One release too many is reported and changes nothing.
    fs.ReleaseMemoryFileSystem();
    EXPECT_FALSE(fs.IsMounted(&memory));
}

TEST_F(HandlerInterfaceTest, ResolvePathKeepsAbsolutePathsAndJoinsRelativeOnes)
{
    FileSystem& fs = GetFileSystem();
    fs.AcquireMemoryFileSystem();
    fs.SetCurrentDirectory("/data");
    struct Case
    {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"mem:/bundle/x", "mem:/bundle/x"},
        {"rel/file", "/data/rel/file"},
        {"/abs/file", "/abs/file"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.resolved, fs.ResolvePath(c.path).c_str()) << c.path;
    EXPECT_TRUE(fs.IsAbsolutePath("mem:/x"));
    fs.ReleaseMemoryFileSystem();
    EXPECT_FALSE(fs.IsAbsolutePath("mem:/x"));

    const char* home = getenv("HOME");
    if (home != nullptr)
    {
        EXPECT_EQ(std::string(home) + "/docs", fs.ResolvePath("~/docs").c_str());
    }
}

TEST_F(HandlerInterfaceTest, EntryPathsUseSlashesAndNameTheirLastComponent)
{
    FileEntryData entry("C:\\dir\\file.txt");
    EXPECT_STREQ("C:/dir/file.txt", entry.GetPath());
    EXPECT_STREQ("file.txt", entry.GetFileName());
    FileEntryData bare("plain");
    EXPECT_STREQ("plain", bare.GetFileName());
    EXPECT_EQ(&GetFileSystem().GetRootHandler(), entry.GetHandler());
}

TEST_F(HandlerInterfaceTest, PathLongerThanTheEntryCanHoldIsRefusedNotCut)
{
    std::string fits(FileEntryData::kMaxPathLength, 'a');
    fits[0] = '/';
    FileEntryData ok(fits.c_str());
    EXPECT_EQ(fits.size(), strlen(ok.GetPath()));
    EXPECT_NE(nullptr, ok.GetHandler());

    std::string tooLong = fits + "b";
    FileEntryData refused(tooLong.c_str());
    EXPECT_STREQ("", refused.GetPath());
    EXPECT_EQ(nullptr, refused.GetHandler());
    EXPECT_EQ(kFileSystemErrorFailed, refused.GetLastError());
    // Every operation on it fails instead of touching a shorter path.
    EXPECT_FALSE(refused.Exists());
    EXPECT_FALSE(refused.CreateFile());
    EXPECT_FALSE(refused.Delete(true));
    EXPECT_EQ(0u, refused.Size());
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(refused, kWritePermission));
}

TEST_F(HandlerInterfaceTest, CopiedEntryKeepsTheHandlerButIsNotOpen)
{
    FileEntryData entry("/tmp");
    entry.SetFileData(&entry);
    entry.SetLastError(kFileSystemErrorNotFound);
    FileEntryData copy(entry);
    EXPECT_STREQ("/tmp", copy.GetPath());
    EXPECT_EQ(entry.GetHandler(), copy.GetHandler());
    EXPECT_EQ(nullptr, copy.GetFileData());
    EXPECT_EQ(kFileSystemErrorNone, copy.GetLastError());
    copy = copy;
    EXPECT_STREQ("/tmp", copy.GetPath());
    entry.SetFileData(nullptr);
}

TEST_F(HandlerInterfaceTest, EntryWithoutHandlerAnswersEverythingWithFailure)
{
    FileEntryData entry;
    core::string path;
    uint64_t offset = 0;
    uint64_t size = 0;
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.SetFileFlags(1, 1));
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.GetFileLocation(path, offset, size));
    EXPECT_FALSE(entry.Lock(kFileLockShared, nullptr));
}

TEST_F(HandlerInterfaceTest, UnsupportedOperationsLeaveNotSupported)
{
    PrefixHandler handler("x:");
    FileEntryData entry;
    handler.AttachEntry(entry);
    FileEntryData other;
    struct Case
    {
        const char* name;
        bool (*call)(FileSystemHandler&, FileEntryData&, FileEntryData&);
    } cases[] = {
        {"IsSymLink", [](FileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.IsSymLink(e); }},
        {"IsLocked", [](FileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.IsLocked(e); }},
        {"Lock", [](FileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.Lock(e, kFileLockShared); }},
        {"SetReadOnly", [](FileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.SetReadOnly(e, true); }},
        {"Copy", [](FileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.Copy(e, o); }},
        {"Move", [](FileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.Move(e, o); }},
        {"Touch", [](FileSystemHandler& h, FileEntryData& e, FileEntryData&) { return h.Touch(e); }},
        {"GetRealPath", [](FileSystemHandler& h, FileEntryData& e, FileEntryData& o) { return h.GetRealPath(e, o); }},
    };
    for (const Case& c : cases)
    {
        entry.SetLastError(kFileSystemErrorNone);
        EXPECT_FALSE(c.call(handler, entry, other)) << c.name;
        EXPECT_EQ(kFileSystemErrorNotSupported, entry.GetLastError()) << c.name;
    }
    // These answer false without an error.
    entry.SetLastError(kFileSystemErrorNone);
    EXPECT_FALSE(handler.SetFileFlags(entry, 1, 1));
    EXPECT_FALSE(handler.CreateFile(entry));
    EXPECT_FALSE(handler.IgnoreEntryUpdate(entry, true));
    EXPECT_EQ(kFileSystemErrorNone, entry.GetLastError());
}

TEST_F(HandlerInterfaceTest, AdaptedFileReadsWritesAndIsGoneAfterClose)
{
    char buffer[16] = "0123456789";
    FileEntryData entry = MakeMemoryFileEntry(kMemFile, kReadWritePermission, buffer, 10, false);
    EXPECT_EQ(nullptr, entry.GetHandler());
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kReadWritePermission));
    EXPECT_EQ(10u, accessor.Size());
    uint64_t written = 0;
    ASSERT_TRUE(accessor.WriteAt(3, 2, "ab", &written));
    EXPECT_EQ(2u, written);
    EXPECT_EQ(0, memcmp("012ab56789", buffer, 10));
    // The caller's buffer ends where it ends: a write past it is cut and reported.
    EXPECT_FALSE(accessor.WriteAt(8, 4, "WXYZ", &written));
    EXPECT_EQ(2u, written);
    EXPECT_EQ(0, memcmp("012ab567WX", buffer, 10));
    char read[4] = {};
    uint64_t got = 0;
    ASSERT_TRUE(accessor.ReadAt(1, 3, read, &got));
    EXPECT_EQ(0, memcmp("12a", read, 3));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(nullptr, accessor.GetEntry().GetAccessorHandler());
    EXPECT_FALSE(accessor.ReadAt(0, 1, read, &got));
    EXPECT_EQ(0u, got);
}
