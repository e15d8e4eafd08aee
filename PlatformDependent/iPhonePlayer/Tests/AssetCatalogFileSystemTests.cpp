#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Platform/UIKit/DataAsset.h"

namespace
{
class AssetCatalogFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor-catalog-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        std::filesystem::create_directories(m_Folder + "/fonts");
        WriteAsset("fonts/body", 120);
        WriteAsset("empty", 0);
        SetDataAssetCatalogFolder(m_Folder.c_str());
    }

    void TearDown() override
    {
        SetDataAssetCatalogFolder("");
        std::filesystem::remove_all(m_Folder);
    }

    void WriteAsset(const char* name, size_t size)
    {
        FILE* file = fopen((m_Folder + "/" + name).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        for (size_t i = 0; i < size; ++i)
            fputc(static_cast<int>(i & 0xff), file);
        fclose(file);
    }

    std::string m_Folder;
    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

TEST_F(AssetCatalogFileSystemTest, PathsNameAssetsBelowTheRoot)
{
    EXPECT_STREQ("fonts/body", m_Handler.StripCatalogRoot("res:/fonts/body"));
    EXPECT_STREQ("fonts/body", m_Handler.StripCatalogRoot("res:fonts/body"));
    EXPECT_STREQ("fonts/body", m_Handler.StripCatalogRoot("res://fonts/body"));
    EXPECT_TRUE(m_Handler.HandlesPath("res:/x"));
    EXPECT_FALSE(m_Handler.HandlesPath("/res:/x"));
    EXPECT_STREQ("AssetCatalog", m_Handler.GetName());
}

TEST_F(AssetCatalogFileSystemTest, ExistsAndSizeWithoutOpening)
{
    FileEntryData body("res:/fonts/body");
    m_Handler.AttachEntry(body);
    EXPECT_TRUE(m_Handler.Exists(body));
    EXPECT_EQ(120u, m_Handler.Size(body));

    FileEntryData missing("res:/fonts/none");
    EXPECT_FALSE(m_Handler.Exists(missing));
    EXPECT_EQ(0u, m_Handler.Size(missing));

    // The bare root names the asset with an empty name, which does not exist; nor does a folder.
    FileEntryData root("res:");
    EXPECT_FALSE(m_Handler.Exists(root));
    FileEntryData folder("res:/fonts");
    EXPECT_FALSE(m_Handler.Exists(folder));
}

TEST_F(AssetCatalogFileSystemTest, ReadsStopAtTheEndWithSuccess)
{
    FileEntryData entry("res:/fonts/body");
    ASSERT_TRUE(m_Handler.Open(entry, kReadPermission, 0));
    EXPECT_EQ(&m_Handler, entry.GetAccessorHandler());

    std::vector<unsigned char> buffer(100, 0xee);
    uint64_t read = 0;
    ASSERT_TRUE(m_Handler.ReadAt(entry, 90, 100, buffer.data(), &read));
    EXPECT_EQ(30u, read);
    EXPECT_EQ(90, buffer[0]);
    EXPECT_EQ(119, buffer[29]);
    EXPECT_EQ(0xee, buffer[30]);
    EXPECT_EQ(120, m_Handler.Position(entry));
    ASSERT_TRUE(m_Handler.Read(entry, 10, buffer.data(), &read));
    EXPECT_EQ(0u, read);
    // Past the end: nothing, still success.
    ASSERT_TRUE(m_Handler.ReadAt(entry, 500, 10, buffer.data(), &read));
    EXPECT_EQ(0u, read);

    EXPECT_TRUE(m_Handler.Close(entry));
    EXPECT_FALSE(m_Handler.Close(entry));
    EXPECT_FALSE(m_Handler.Read(entry, 10, buffer.data(), &read));
    EXPECT_EQ(0, m_Handler.Position(entry));
}

TEST_F(AssetCatalogFileSystemTest, SeekOrigins)
{
    FileEntryData entry("res:/fonts/body");
    ASSERT_TRUE(m_Handler.Open(entry, kReadPermission, 0));
    struct Case
    {
        FileSeekOrigin origin;
        int64_t offset;
        bool accepted;
        int64_t position;
    };
    const Case cases[] = {
        {kSeekBegin, 40, true, 40},
        {kSeekCurrent, 10, true, 50},
        {kSeekEnd, 20, true, 100},
        {kSeekEnd, 130, false, 100},
        {kSeekBegin, 121, false, 100},
        {kSeekBegin, 120, true, 120},
        {kSeekCurrent, -121, false, 120},
        {static_cast<FileSeekOrigin>(7), 5, false, 120},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.accepted, m_Handler.Seek(entry, c.offset, c.origin)) << c.origin << " " << c.offset;
        EXPECT_EQ(c.position, m_Handler.Position(entry)) << c.origin << " " << c.offset;
    }
    m_Handler.Close(entry);
}

TEST_F(AssetCatalogFileSystemTest, NothingIsWrittenCreatedOrListed)
{
    FileEntryData entry("res:/fonts/body");
    EXPECT_FALSE(m_Handler.Open(entry, kWritePermission, 0));
    EXPECT_FALSE(m_Handler.Open(entry, kReadWritePermission, 0));
    EXPECT_EQ(nullptr, entry.GetFileData());
    ASSERT_TRUE(m_Handler.Open(entry, kReadPermission, 0));
    uint64_t written = 0;
    EXPECT_FALSE(m_Handler.Write(entry, 1, "x", &written));
    EXPECT_FALSE(m_Handler.SetLength(entry, 0));
    m_Handler.Close(entry);
    EXPECT_FALSE(m_Handler.CreateDirectory(entry));
    EXPECT_FALSE(m_Handler.Delete(entry, true));
    EXPECT_TRUE(m_Handler.Lock(entry, kFileLockExclusive));
    FileEntryInfoList list;
    uint64_t total = 0;
    EXPECT_FALSE(m_Handler.Enumerate(entry, list, true, total, 0));
}

TEST_F(AssetCatalogFileSystemTest, AnEmptyAssetOpensAndNamesCannotLeaveTheCatalog)
{
    FileEntryData empty("res:/empty");
    ASSERT_TRUE(m_Handler.Open(empty, kReadPermission, 0));
    EXPECT_EQ(0u, m_Handler.Size(empty));
    m_Handler.Close(empty);

    WriteAsset("../outside-the-catalog", 4);
    for (const char* path : {"res:/../outside-the-catalog", "res:/fonts/../../outside-the-catalog", "res://etc/passwd"})
    {
        FileEntryData entry(path);
        EXPECT_FALSE(m_Handler.Exists(entry)) << path;
        EXPECT_FALSE(m_Handler.Open(entry, kReadPermission, 0)) << path;
    }
    std::filesystem::remove(std::filesystem::path(m_Folder).parent_path() / "outside-the-catalog");
}
} // namespace
