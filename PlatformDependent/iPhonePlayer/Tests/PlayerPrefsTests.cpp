#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
class PlayerPrefsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/davor-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Path = m_Folder + "/sub/playerprefs";
    }
    void TearDown() override
    {
        PlayerPrefs::UseInMemoryStore();
        std::remove(m_Path.c_str());
        std::remove((m_Folder + "/sub").c_str());
        std::remove(m_Folder.c_str());
    }
    std::string ReadFile() const
    {
        std::ifstream in(m_Path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& text) const
    {
        std::system(("mkdir -p " + m_Folder + "/sub").c_str());
        std::ofstream(m_Path, std::ios::binary) << text;
    }

    std::string m_Folder;
    std::string m_Path;
};

TEST(PlayerPrefsTest, InMemoryStoreKeepsValuesUntilCleared)
{
    PlayerPrefs::UseInMemoryStore();
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", 7), 7);
    PlayerPrefs::SetInt("DavorGraphicsQuality", -3);
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", 7), -3);
    EXPECT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::UseInMemoryStore();
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", 7), 7);
}

TEST_F(PlayerPrefsFileTest, ValuesSurviveAReloadWithAwkwardKeys)
{
    PlayerPrefs::UseFileStore(m_Path.c_str());
    const std::pair<const char*, int32_t> values[] = {
        {"DavorGraphicsQuality", 3},
        {"with space", INT32_MIN},
        {"line\nbreak", INT32_MAX},
        {"", 12},
    };
    for (auto& v : values)
        PlayerPrefs::SetInt(v.first, v.second);
    PlayerPrefs::SetInt("DavorGraphicsQuality", 4);
    EXPECT_FALSE(access((m_Path + ".tmp").c_str(), F_OK) == 0) << "no temporary file is left behind";

    PlayerPrefs::UseInMemoryStore();
    PlayerPrefs::UseFileStore(m_Path.c_str());
    EXPECT_EQ(PlayerPrefs::GetInt("DavorGraphicsQuality", -1), 4);
    for (size_t i = 1; i < std::size(values); ++i)
        EXPECT_EQ(PlayerPrefs::GetInt(values[i].first, -1), values[i].second) << values[i].first;
    EXPECT_EQ(PlayerPrefs::GetInt("absent", 99), 99);
}

TEST_F(PlayerPrefsFileTest, DamagedFilesKeepTheirGoodEntriesAndReportTheRest)
{
    struct Case
    {
        const char* text;
        int32_t expectedA;
        bool reported;
    };
    const Case cases[] = {
        {"i 1 a 5\n", 5, false},
        {"i 1 a 5\ni 1 b x\n", 5, true},
        {"i 1 a 5\ni 99 b 1\n", 5, true},
        {"i 1 a 5\ni 1 b 99999999999\n", 5, true},
        {"i 1 a 5\ni 1 b 2", 5, true},
        {"garbage", -1, true},
        {"", -1, false},
    };
    StaticInitRegistry::InitializeAll();
    for (const Case& c : cases)
    {
        WriteFile(c.text);
        LogRecorder log;
        PlayerPrefs::UseFileStore(m_Path.c_str());
        EXPECT_EQ(PlayerPrefs::GetInt("a", -1), c.expectedA) << c.text;
        EXPECT_EQ(PlayerPrefs::GetInt("b", -1), -1) << c.text;
        EXPECT_EQ(!log.messages.empty(), c.reported) << c.text;
    }
    StaticInitRegistry::CleanupAll();
}

TEST_F(PlayerPrefsFileTest, WritesAfterADamagedFileReplaceIt)
{
    WriteFile("i 1 a 5\nnonsense");
    StaticInitRegistry::InitializeAll();
    {
        LogRecorder log;
        PlayerPrefs::UseFileStore(m_Path.c_str());
    }
    StaticInitRegistry::CleanupAll();
    PlayerPrefs::SetInt("b", 6);
    EXPECT_EQ(ReadFile(), "i 1 a 5\ni 1 b 6\n");
}

TEST(PlayerPrefsTest, ReadsOfAnotherTypeAnswerTheDefault)
{
    PlayerPrefs::UseInMemoryStore();
    EXPECT_TRUE(PlayerPrefs::SetInt("i", 4));
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 2.5f));
    EXPECT_TRUE(PlayerPrefs::SetString("s", "text"));
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("f", -1.0f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "text");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "d"), "d");
    // A write of another type replaces the value.
    EXPECT_TRUE(PlayerPrefs::SetFloat("i", 1.0f));
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), 1.0f);
}

TEST(PlayerPrefsTest, AtSignsInKeysAreUnderscores)
{
    PlayerPrefs::UseInMemoryStore();
    PlayerPrefs::SetInt("a@b", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("a_b", 0), 3);
    EXPECT_TRUE(PlayerPrefs::HasKey("a@b"));
    PlayerPrefs::DeleteKey("a_b");
    EXPECT_FALSE(PlayerPrefs::HasKey("a@b"));
}

TEST_F(PlayerPrefsFileTest, EveryTypeSurvivesAReloadAndDeletionsAreWritten)
{
    PlayerPrefs::UseFileStore(m_Path.c_str());
    static const char kAwkward[] = "two\nlines and a 5 \0 nul";
    const std::string awkward(kAwkward, sizeof(kAwkward) - 1);
    EXPECT_TRUE(PlayerPrefs::SetFloat("pi", 3.14159274f));
    EXPECT_TRUE(PlayerPrefs::SetFloat("tiny", -1.17549435e-38f));
    EXPECT_TRUE(PlayerPrefs::SetString("text", awkward.c_str()));
    EXPECT_TRUE(PlayerPrefs::SetString("empty", ""));
    EXPECT_TRUE(PlayerPrefs::SetInt("n", 9));
    PlayerPrefs::UseInMemoryStore();
    PlayerPrefs::UseFileStore(m_Path.c_str());
    EXPECT_EQ(PlayerPrefs::GetFloat("pi", 0.0f), 3.14159274f);
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny", 0.0f), -1.17549435e-38f);
    EXPECT_EQ(PlayerPrefs::GetString("text", "d"), core::string(awkward.c_str()));
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_EQ(PlayerPrefs::GetString("empty", "d"), "");

    EXPECT_TRUE(PlayerPrefs::DeleteKey("pi"));
    PlayerPrefs::UseFileStore(m_Path.c_str());
    EXPECT_FALSE(PlayerPrefs::HasKey("pi"));
    EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 9);
    EXPECT_TRUE(PlayerPrefs::DeleteAll());
    EXPECT_EQ(ReadFile(), "");
    PlayerPrefs::UseFileStore(m_Path.c_str());
    EXPECT_FALSE(PlayerPrefs::HasKey("n"));
}

TEST_F(PlayerPrefsFileTest, DamagedTypedEntriesAreReported)
{
    const char* const texts[] = {"f 1 b x\n", "f 1 b \n", "s 1 b 9 abc\n", "s 1 b 3 abcd\n", "s 1 b -1 \n", "q 1 b 1\n"};
    StaticInitRegistry::InitializeAll();
    for (const char* text : texts)
    {
        WriteFile(text);
        LogRecorder log;
        PlayerPrefs::UseFileStore(m_Path.c_str());
        EXPECT_FALSE(PlayerPrefs::HasKey("b")) << text;
        EXPECT_FALSE(log.messages.empty()) << text;
    }
    StaticInitRegistry::CleanupAll();
}

TEST_F(PlayerPrefsFileTest, WriteFailuresAreReported)
{
    // The store's folder cannot be made: a plain file stands where it should be.
    WriteFile("");
    const std::string blocked = m_Path + "/playerprefs";
    StaticInitRegistry::InitializeAll();
    {
        LogRecorder log;
        PlayerPrefs::UseFileStore(blocked.c_str());
        EXPECT_FALSE(PlayerPrefs::SetInt("a", 1));
        EXPECT_FALSE(PlayerPrefs::SetFloat("b", 1.0f));
        EXPECT_FALSE(PlayerPrefs::SetString("c", "x"));
        EXPECT_FALSE(PlayerPrefs::DeleteKey("a"));
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_FALSE(log.messages.empty());
        // Values stay readable for this run.
        EXPECT_EQ(PlayerPrefs::GetString("c", "d"), "x");
    }
    StaticInitRegistry::CleanupAll();
}
}
