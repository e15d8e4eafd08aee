#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

using namespace archivetest;

namespace
{
struct NodeSpec
{
    std::string path;
    std::vector<uint8_t> bytes;
    uint32_t flags;
};

class ArchiveFileSystemTest : public ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        m_Handler = new ArchiveFileSystem(kMemFile, "archive:/");
        ASSERT_TRUE(GetFileSystem().Mount(m_Handler));
    }
    void TearDown() override
    {
        GetFileSystem().Unmount(m_Handler);
        delete m_Handler;
        ScratchFolderTest::TearDown();
    }
    // Nodes back to back: LZ4 blocks of 4096 bytes (stored where LZ4 does not pay).
    std::string Write(const std::string& name, const std::vector<NodeSpec>& nodes, int compression = kArchiveCompressionLz4)
    {
        std::string path = Path(name);
        ArchiveStorageCreator creator;
        EXPECT_TRUE(creator.Begin(path.c_str()));
        EXPECT_TRUE(creator.BeginBlock(false, compression, 1, 4096));
        uint64_t offset = 0;
        for (const NodeSpec& node : nodes)
        {
            EXPECT_TRUE(creator.AddData(node.bytes.data(), node.bytes.size()));
            EXPECT_TRUE(creator.AddNode(node.path.c_str(), node.flags, offset, node.bytes.size()));
            offset += node.bytes.size();
        }
        EXPECT_TRUE(creator.End(nullptr));
        return path;
    }
    std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        FileEntryData entry(path);
        FileEntryInfoList list;
        uint64_t total = 0;
        std::vector<std::string> out;
        if (!m_Handler->Enumerate(entry, list, recursive, total, filter))
            return {"<failed>"};
        for (uint64_t i = 0; i < list.Count(); ++i)
            out.push_back(list[i].path);
        return out;
    }

    ArchiveFileSystem* m_Handler = nullptr;
};
} // namespace

TEST_F(ArchiveFileSystemTest, NodesReadAsFilesUnderTheRootAndPrefix)
{
    std::vector<uint8_t> text = Compressible(10000, 1), noise = Noise(3000);
    Write("one.bundle", {{"text.assets", text, 4}, {"noise.resS", noise, 0}});
    ASSERT_TRUE(m_Handler->MountArchive(Path("one.bundle").c_str(), "CAB-1/"));
    EXPECT_TRUE(m_Handler->HasReaders());

    FileAccessor file;
    ASSERT_TRUE(file.Open("archive:/CAB-1/text.assets", kReadPermission));
    EXPECT_EQ(text.size(), file.Size());
    std::vector<uint8_t> out(text.size() + 10);
    uint64_t got = 0;
    ASSERT_TRUE(file.Read(out.size(), out.data(), &got));
    ASSERT_EQ(text.size(), got);
    out.resize(got);
    EXPECT_EQ(text, out);

    // Seeking: to the size is refused, from the end counts back, other origins move as asked.
    struct SeekCase { int64_t offset; FileSeekOrigin origin; bool ok; int64_t position; };
    const SeekCase seeks[] = {{10, kSeekBegin, true, 10}, {5, kSeekCurrent, true, 15}, {10, kSeekEnd, true, 9990},
                              {10000, kSeekBegin, false, 9990}, {-1, kSeekBegin, false, 9990}, {0, kSeekEnd, false, 9990}};
    for (const SeekCase& c : seeks)
    {
        EXPECT_EQ(c.ok, file.Seek(c.offset, c.origin)) << c.offset;
        EXPECT_EQ(c.position, file.Position()) << c.offset;
    }
    uint8_t ten[10];
    ASSERT_TRUE(file.Read(10, ten, &got));
    EXPECT_EQ(10u, got);
    EXPECT_TRUE(std::equal(ten, ten + 10, text.begin() + 9990));
    EXPECT_TRUE(file.Close());

    FileEntryData noiseEntry("archive:/CAB-1/noise.resS");
    EXPECT_TRUE(noiseEntry.Exists());
    EXPECT_EQ(3000u, m_Handler->Size(noiseEntry));
    FileEntryData missing("archive:/CAB-1/nothing");
    EXPECT_FALSE(missing.Exists());
    FileAccessor none;
    EXPECT_FALSE(none.Open("archive:/CAB-1/nothing", kReadPermission));
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("archive:/CAB-1/text.assets", kWritePermission));
}

TEST_F(ArchiveFileSystemTest, ArchiveFolderPathsNameTheSameNodes)
{
    std::vector<uint8_t> bytes = Compressible(500, 2);
    std::string path = Write("data.archive", {{"level0", bytes, 4}});
    ASSERT_TRUE(m_Handler->MountArchive(path.c_str(), nullptr));
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
    ASSERT_TRUE(m_Handler->FindNode(Path("level0").c_str(), &reader, &node));
    EXPECT_EQ(500u, node->size);
    ASSERT_TRUE(m_Handler->FindNode("archive:/level0", &reader, &node));
    EXPECT_EQ(m_Handler->ToNodeName((m_Root + "/level0").c_str()), "level0");
    EXPECT_TRUE(m_Handler->HandlesPath(Path("anything").c_str()));
}

TEST_F(ArchiveFileSystemTest, MountingTheSamePathTwiceKeepsTheFirstMount)
{
    std::string path = Write("twice.archive", {{"a", Compressible(100, 3), 0}});
    ASSERT_TRUE(m_Handler->MountArchive(path.c_str(), ""));
    EXPECT_FALSE(m_Handler->MountArchive(path.c_str(), "other/"));
    FileEntryData entry("archive:/a");
    EXPECT_TRUE(entry.Exists());
    FileEntryData other("archive:/other/a");
    EXPECT_FALSE(other.Exists());
    Printed().clear();
    EXPECT_FALSE(m_Handler->MountArchive(Path("missing.archive").c_str(), ""));
    EXPECT_TRUE(PrintedContains("Unable to open archive file: " + Path("missing.archive")));
}

TEST_F(ArchiveFileSystemTest, LaterReaderReplacesACollidingNameAndRemovingItDropsTheName)
{
    std::vector<uint8_t> first = Compressible(100, 4), second = Compressible(200, 5);
    std::string a = Write("a.archive", {{"shared", first, 0}, {"only-a", first, 0}});
    std::string b = Write("b.archive", {{"shared", second, 0}});
    ArchiveStorageReader* readerA = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    ArchiveStorageReader* readerB = DAVOR_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    ASSERT_EQ(0, readerA->OpenArchive(a.c_str(), 0, true, true));
    ASSERT_EQ(0, readerB->OpenArchive(b.c_str(), 0, true, true));
    EXPECT_TRUE(m_Handler->AddReader(readerA));
    EXPECT_TRUE(m_Handler->AddReader(readerB));
    FileEntryData shared("archive:/shared");
    EXPECT_EQ(200u, m_Handler->Size(shared));
    EXPECT_TRUE(m_Handler->RemoveReader(readerB));
    EXPECT_FALSE(shared.Exists());
    FileEntryData onlyA("archive:/only-a");
    EXPECT_TRUE(onlyA.Exists());
    EXPECT_TRUE(m_Handler->RemoveReader(readerA));
    EXPECT_FALSE(m_Handler->HasReaders());
    readerA->CloseFile();
    readerB->CloseFile();
    readerA->Release();
    readerB->Release();
}

TEST_F(ArchiveFileSystemTest, EnumerateListsChildrenInNameOrder)
{
    std::vector<uint8_t> one = {1};
    Write("tree.archive", {{"a", {}, 1}, {"a/b", one, 1}, {"a/b/c", one, 0}, {"ab", one, 0}, {"top.tmp", one, 0}, {".hidden", one, 0}});
    ASSERT_TRUE(m_Handler->MountArchive(Path("tree.archive").c_str(), ""));
    using List_ = std::vector<std::string>;
    EXPECT_EQ((List_{"archive:/.hidden", "archive:/a", "archive:/ab", "archive:/top.tmp"}).size(), List("archive:", false).size());
    EXPECT_EQ((List_{Path(".hidden"), Path("a"), Path("ab"), Path("top.tmp")}), List("archive:", false));
    EXPECT_EQ((List_{Path("a/b")}), List("archive:/a", false));
    EXPECT_EQ((List_{Path("a/b"), Path("a/b/c")}), List("archive:/a/", true));
    EXPECT_EQ((List_{Path("a")}), List("archive:", false, kEnumerateSkipVisibleFiles));
    EXPECT_EQ((List_{Path("ab"), Path("top.tmp")}), List("archive:", false, kEnumerateSkipVisibleDirectories | kEnumerateSkipIgnoredNames));
    EXPECT_EQ((List_{Path("a"), Path("ab")}), List("archive:", false, kEnumerateSkipTemporaryFiles | kEnumerateSkipIgnoredNames));
    EXPECT_EQ((List_{"<failed>"}), List("archive:/nothing", false));
    FileEntryData a("archive:/a");
    EXPECT_TRUE(m_Handler->IsDirectory(a));
    core::string parent;
    EXPECT_TRUE(m_Handler->GetParentDirectory("archive:/a/b", parent));
    EXPECT_FALSE(m_Handler->GetParentDirectory("archive:/x/y", parent));
}

TEST_F(ArchiveFileSystemTest, FileLocationOnlyForNodesInStoredBlocks)
{
    std::vector<uint8_t> text = Compressible(8192, 6), noise = Noise(5000);
    std::string path = Write("loc.archive", {{"text", text, 0}, {"noise", noise, 0}});
    ASSERT_TRUE(m_Handler->MountArchive(path.c_str(), ""));
    FileEntryData textEntry("archive:/text");
    core::string realPath;
    uint64_t offset = 0, size = 0;
    EXPECT_FALSE(m_Handler->GetFileLocation(textEntry, realPath, offset, size));

    // The noise node lies in stored blocks after the two LZ4 blocks of the text.
    FileEntryData noiseEntry("archive:/noise");
    ASSERT_TRUE(m_Handler->GetFileLocation(noiseEntry, realPath, offset, size));
    EXPECT_EQ(realPath, path.c_str());
    EXPECT_EQ(5000u, size);
    // The mounted folder now names nodes: the archive file itself is read past the file system.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_LE(offset + size, file.size());
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), file.begin() + offset));
}

TEST_F(ArchiveFileSystemTest, OpeningANodeOfAVanishedArchiveFails)
{
    std::string path = Write("gone.archive", {{"x", Compressible(100, 7), 0}});
    ASSERT_TRUE(m_Handler->MountArchive(path.c_str(), ""));
    ASSERT_EQ(0, unlink(path.c_str()));
    FileAccessor file;
    Printed().clear();
    EXPECT_FALSE(file.Open("archive:/x", kReadPermission));
    EXPECT_TRUE(PrintedContains("Unable to open archive file: " + path));
}
