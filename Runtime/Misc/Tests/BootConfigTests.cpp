#include "Runtime/Misc/BootConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string> Values(const BootConfig::Data& data, const char* key)
{
    std::vector<std::string> values;
    for (size_t i = 0; const char* v = data.GetValue(key, i); ++i)
        values.push_back(v);
    return values;
}

typedef std::vector<std::string> Strings;

struct TempFile
{
    std::string path;
    explicit TempFile(const std::string& contents)
    {
        char name[] = "/tmp/bootconfigXXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0)
        {
            if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
                path.clear();
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
};
}

TEST(BootConfigTest, CommandLineKeysTakeTheFollowingValues)
{
    BootConfig::Data data;
    const char* args[] = {"-a", "1", "2", "-b", "-c"};
    data.InitFromCommandLine(args, 5);
    EXPECT_EQ((Strings{"1", "2"}), Values(data, "a"));
    EXPECT_TRUE(data.HasKey("b"));
    EXPECT_TRUE(data.HasKey("c"));
    EXPECT_EQ(nullptr, data.GetValue("b"));
    EXPECT_FALSE(data.HasKey("A"));
}

TEST(BootConfigTest, ValuesBeforeFirstKeyAndNegativeNumbersAreValues)
{
    BootConfig::Data data;
    const char* args[] = {"x", "-n", "-5", "-", "-\xC3\xA9t\xC3\xA9", nullptr};
    data.InitFromCommandLine(args, 6);
    EXPECT_EQ((Strings{"x"}), Values(data, ""));
    EXPECT_EQ((Strings{"-5", "-"}), Values(data, "n"));
    EXPECT_TRUE(data.HasKey("\xC3\xA9t\xC3\xA9"));
}

TEST(BootConfigTest, RepeatedCommandLineKeyClearsEarlierValues)
{
    BootConfig::Data data;
    const char* args[] = {"-k", "1", "-k", "2"};
    data.InitFromCommandLine(args, 4);
    EXPECT_EQ((Strings{"2"}), Values(data, "k"));
}

TEST(BootConfigTest, FileGrammarTrimsKeysAndValues)
{
    BootConfig::Data data;
    data.Parse(nullptr, 0, "key1  =  value 1  \n\nkey2=\r\nflag\n\tkey1=again");
    EXPECT_EQ((Strings{"value 1", "again"}), Values(data, "key1"));
    EXPECT_EQ((Strings{""}), Values(data, "key2"));
    EXPECT_TRUE(data.HasKey("flag"));
    EXPECT_EQ(nullptr, data.GetValue("flag"));
}

TEST(BootConfigTest, CommandLineOverridesFileValues)
{
    BootConfig::Data data;
    const char* args[] = {"-a", "2"};
    data.Parse(args, 2, "a=1");
    EXPECT_EQ((Strings{"2"}), Values(data, "a"));
}

TEST(BootConfigTest, SetAndAppendKeepInsertionOrder)
{
    BootConfig::Data data;
    data.Append("k", "1");
    data.Append("k", "2");
    data.Append(nullptr, "ignored");
    EXPECT_EQ((Strings{"1", "2"}), Values(data, "k"));
    data.Set("k", "3");
    EXPECT_EQ((Strings{"3"}), Values(data, "k"));
    data.Set("k", nullptr);
    EXPECT_TRUE(data.HasKey("k"));
    EXPECT_EQ(nullptr, data.GetValue("k"));
    data.Clear();
    EXPECT_FALSE(data.HasKey("k"));
}

TEST(BootConfigTest, ReadFileParsesSmallAndLargeFilesAndFailsOnMissing)
{
    for (size_t size : {1998u, 1999u, 5000u})
    {
        std::string text = "big=" + std::string(size - 5, 'v') + "\n";
        ASSERT_EQ(size, text.size());
        TempFile file(text);
        BootConfig::Data data;
        ASSERT_TRUE(data.ReadFile(nullptr, 0, file.path.c_str()));
        ASSERT_NE(nullptr, data.GetValue("big"));
        EXPECT_EQ(size - 5, strlen(data.GetValue("big")));
    }
    BootConfig::Data data;
    EXPECT_FALSE(data.ReadFile(nullptr, 0, "/nonexistent/boot.config"));
}

TEST(BootConfigTest, ReadFileFormattedFillsGlobalTable)
{
    TempFile file("gfx-jobs-sync=1\n");
    size_t slash = file.path.rfind('/');
    std::string dir = file.path.substr(0, slash);
    std::string name = file.path.substr(slash + 1);
    const char* args[] = {"-extra"};
    ASSERT_TRUE(BootConfig::ReadFileFormatted(args, 1, "%s/%s", dir.c_str(), name.c_str()));
    EXPECT_TRUE(BootConfig::HasKey("gfx-jobs-sync"));
    EXPECT_TRUE(BootConfig::HasKey("extra"));
    EXPECT_FALSE(BootConfig::ReadFileFormatted(nullptr, 0, "%s/missing", dir.c_str()));
}

TEST(BootConfigTest, ParametersParseByTypeWithDefaults)
{
    BootConfig::Data data;
    data.Parse(nullptr, 0, "flag\nyes=YES\nmaybe=maybe\noff=Off\nnum=12abc\nbad=abc\nneg=-7\nname=text\n");
    struct BoolCase
    {
        const char* key;
        bool defaultValue;
        bool expected;
    } boolCases[] = {
        {"flag", false, true}, {"yes", false, true}, {"maybe", false, false}, {"maybe", true, true},
        {"off", true, false}, {"absent", true, true}, {"absent", false, false},
    };
    for (const BoolCase& c : boolCases)
        EXPECT_EQ(c.expected, BootConfig::Parameter<bool>(data, c.key, c.defaultValue).Get()) << c.key;

    EXPECT_EQ(12, BootConfig::Parameter<int32_t>(data, "num", 5).Get());
    EXPECT_EQ(5, BootConfig::Parameter<int32_t>(data, "bad", 5).Get());
    EXPECT_EQ(5, BootConfig::Parameter<int32_t>(data, "flag", 5).Get());
    EXPECT_EQ(-7, BootConfig::Parameter<int32_t>(data, "neg", 5).Get());
    EXPECT_EQ(12u, BootConfig::Parameter<uint32_t>(data, "num", 1u).Get());
    EXPECT_EQ(1u, BootConfig::Parameter<uint32_t>(data, "bad", 1u).Get());
    EXPECT_STREQ("text", BootConfig::Parameter<const char*>(data, "name", "d").Get());
    EXPECT_STREQ("d", BootConfig::Parameter<const char*>(data, "absent", "d").Get());
    EXPECT_EQ(nullptr, BootConfig::Parameter<const char*>(data, "name", "d").Get(1));
}
