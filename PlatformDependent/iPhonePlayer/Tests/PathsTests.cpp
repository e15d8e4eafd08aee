#include "PlatformDependent/iPhonePlayer/Paths.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
TEST(Paths, FoldersLieUnderTheUserFolders)
{
    ASSERT_NE(nullptr, ShellBundlePath());
    EXPECT_EQ('/', ShellBundlePath()[0]);
    EXPECT_EQ(0, access(ShellBundlePath(), F_OK));
    const char* documents = ShellDocumentsPath();
    const char* library = ShellLibraryPath();
    const char* caches = ShellCachesPath();
    if (getenv("HOME") == nullptr && getenv("XDG_DATA_HOME") == nullptr)
        GTEST_SKIP() << "no home folder";
    ASSERT_NE(nullptr, documents);
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, caches);
    EXPECT_STRNE(documents, library);
    EXPECT_STRNE(documents, caches);
    EXPECT_EQ(documents, ShellDocumentsPath()); // cached
}

TEST(Paths, XdgVariablesChooseTheFolders)
{
    const char* home = getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    char path[64];
    setenv("DAVOR_TEST_XDG", "/data/home", 1);
    ASSERT_TRUE(ShellUserFolder(path, sizeof(path), "DAVOR_TEST_XDG", ".local/share", "/Documents"));
    EXPECT_STREQ("/data/home/davor/Documents", path);
    // A relative XDG folder is ignored in favour of the home folder.
    setenv("DAVOR_TEST_XDG", "relative", 1);
    setenv("HOME", "/home/player", 1);
    ASSERT_TRUE(ShellUserFolder(path, sizeof(path), "DAVOR_TEST_XDG", ".cache", ""));
    EXPECT_STREQ("/home/player/.cache/davor", path);
    unsetenv("HOME");
    EXPECT_FALSE(ShellUserFolder(path, sizeof(path), "DAVOR_TEST_XDG", ".cache", ""));
    setenv("HOME", "/a/home/folder/name/far/too/long/for/the/small/buffer/given/here", 1);
    EXPECT_FALSE(ShellUserFolder(path, sizeof(path), "DAVOR_TEST_XDG", ".cache", ""));
    if (home != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    unsetenv("DAVOR_TEST_XDG");
}

class BackupFlagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor-backup-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_Path = pattern;
        if (!ShellSetExcludedFromBackup(m_Path.c_str(), true))
            GTEST_SKIP() << "the temporary folder keeps no user attributes";
        ShellSetExcludedFromBackup(m_Path.c_str(), false);
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    bool Excluded() const
    {
        unsigned char value = 0;
        return getxattr(m_Path.c_str(), "user.com.apple.MobileBackup", &value, 1) == 1 && value == 1;
    }
    std::string m_Path;
};

TEST_F(BackupFlagTest, FlagsSetAndClearTheMark)
{
    const struct
    {
        bool before;
        unsigned mask, flags;
        bool after;
    } cases[] = {
        {false, 1, 1, true}, {false, 8, 8, true},  {false, 9, 1, true},  {true, 8, 0, false},
        {true, 1, 0, true}, // clearing flag 1 alone leaves the mark
        {true, 2, 0, true},  {false, 2, 1, false},
    };
    for (const auto& c : cases)
    {
        if (c.before)
            ASSERT_TRUE(ShellSetExcludedFromBackup(m_Path.c_str(), true));
        else
            ShellSetExcludedFromBackup(m_Path.c_str(), false);
        EXPECT_TRUE(ApplyBackupFlag(m_Path.c_str(), c.mask, c.flags)) << c.mask << " " << c.flags;
        EXPECT_EQ(c.after, Excluded()) << c.mask << " " << c.flags;
    }
    EXPECT_FALSE(ApplyBackupFlag("/nonexistent/davor", 1, 1));
    EXPECT_TRUE(ApplyBackupFlag("/nonexistent/davor", 1, 0));
}

TEST(Paths, FontFallbackOrderFollowsTheLanguage)
{
    const char* const* list = ShellFontFallbackListFor(nullptr);
    EXPECT_STREQ("Hiragino Kaku Gothic ProN", list[0]);
    EXPECT_STREQ(".LastResort", list[17]);
    EXPECT_EQ(nullptr, list[18]);
    list = ShellFontFallbackListFor("ko-KR");
    EXPECT_STREQ("Apple SD Gothic Neo", list[0]);
    EXPECT_STREQ("Hiragino Kaku Gothic ProN", list[1]);
    EXPECT_STREQ(".Sukhumvit Set UI", list[4]);
    list = ShellFontFallbackListFor("zh-Hant");
    EXPECT_STREQ("Heiti TC", list[0]);
    EXPECT_STREQ("Apple SD Gothic Neo", list[3]);
    EXPECT_EQ(GetSystemFontFallbacks(), GetSystemFontFallbacks());
}
}
