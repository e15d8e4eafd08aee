// Runs the built davor-archive tool on folders and archives the test makes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/Tests/ArchiveTestSupport.h"

using namespace archivetest;
namespace fs = std::filesystem;

namespace
{
class ArchiveToolTest : public ScratchFolderTest
{
protected:
    // The exit code of the tool; its output goes to a file in the scratch folder.
    int Run(const std::string& arguments)
    {
        std::string command = std::string("'") + DAVOR_ARCHIVE_TOOL_PATH + "' " + arguments + " >'" + Path("out.txt") + "' 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output()
    {
        std::ifstream in(Path("out.txt"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Relative path → bytes of every file under the folder.
    static std::map<std::string, std::vector<uint8_t>> Contents(const fs::path& folder)
    {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), folder).string()] =
                std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }
};

TEST_F(ArchiveToolTest, PackListExtractAndConvertRoundTrip)
{
    fs::path source = Path("source");
    Write(source / "top.txt", Compressible(5000, 1));
    Write(source / "sub/noise.bin", Noise(300000));
    Write(source / "sub/deeper/text.txt", Compressible(200000, 2));
    Write(source / "empty.txt", {});
    const std::map<std::string, std::vector<uint8_t>> expected = Contents(source);

    for (const char* mode : {"--lz4", "--stored"})
    {
        SCOPED_TRACE(mode);
        std::string archive = Path(std::string("packed") + mode);
        ASSERT_EQ(0, Run("pack '" + archive + "' '" + source.string() + "' " + mode)) << Output();

        ASSERT_EQ(0, Run("list '" + archive + "'")) << Output();
        std::string listing = Output();
        for (const auto& file : expected)
            EXPECT_NE(std::string::npos, listing.find(file.first)) << file.first;

        std::string extracted = Path(std::string("extracted") + mode);
        ASSERT_EQ(0, Run("extract '" + archive + "' '" + extracted + "'")) << Output();
        EXPECT_EQ(expected, Contents(extracted));

        // Converting to the other layout keeps every node's bytes.
        std::string converted = archive + ".converted";
        const char* other = std::string(mode) == "--lz4" ? "--stored" : "--lz4";
        ASSERT_EQ(0, Run("convert '" + archive + "' '" + converted + "' " + other)) << Output();
        std::string again = extracted + ".again";
        ASSERT_EQ(0, Run("extract '" + converted + "' '" + again + "'")) << Output();
        EXPECT_EQ(expected, Contents(again));
    }
}

TEST_F(ArchiveToolTest, ExtractRefusesNodePathsThatLeaveTheFolder)
{
    const std::vector<uint8_t> data = Compressible(300);
    const std::vector<HandNode> nodes = {
        {0, 100, 0, "../escaped.txt"},
        {100, 100, 0, "/tmp/absolute-node.txt"},
        {200, 50, 0, "inner/../../up.txt"},
        {250, 50, 0, "fine.txt"},
    };
    std::string archive = WriteFile("unsafe", HandArchive({StoredBlock(data)}, nodes));
    std::string target = Path("deep/out");
    fs::create_directories(target);

    EXPECT_EQ(1, Run("extract '" + archive + "' '" + target + "'"));
    std::string output = Output();
    EXPECT_NE(std::string::npos, output.find("skipping unsafe node path '../escaped.txt'"));
    EXPECT_NE(std::string::npos, output.find("skipping unsafe node path '/tmp/absolute-node.txt'"));
    EXPECT_NE(std::string::npos, output.find("skipping unsafe node path 'inner/../../up.txt'"));
    EXPECT_FALSE(fs::exists(Path("deep/escaped.txt")));
    EXPECT_FALSE(fs::exists(Path("deep/up.txt")));
    const std::map<std::string, std::vector<uint8_t>> extracted = Contents(target);
    ASSERT_EQ(1u, extracted.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 250, data.end()), extracted.at("fine.txt"));
}

TEST_F(ArchiveToolTest, ConvertFailsWhenANodeIsRefused)
{
    const std::vector<uint8_t> data = Compressible(300);
    std::string archive = WriteFile("overlap", HandArchive({StoredBlock(data)}, {{0, 200, 0, "a"}, {100, 200, 0, "b"}}));
    EXPECT_EQ(1, Run("convert '" + archive + "' '" + Path("converted") + "'"));
    EXPECT_NE(std::string::npos, Output().find("conversion failed"));
}

TEST_F(ArchiveToolTest, BadArgumentsAndMissingArchivesFail)
{
    const struct
    {
        const char* arguments;
        int code;
    } cases[] = {
        {"", 2},
        {"frobnicate x", 2},
        {"list", 2},
        {"extract only-one", 2},
        {"list /nonexistent/archive", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, Run(c.arguments)) << c.arguments << "\n" << Output();
}
} // namespace
