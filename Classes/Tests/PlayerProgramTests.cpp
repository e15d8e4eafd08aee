#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Classes/PlayerOptions.h"
#include "Classes/Tests/AppTestSupport.h"

namespace
{
// The player program and the generated player data are built beside the test executables.
std::string PlayerPath()
{
    return TestBinaryFolder() + "/davor-player";
}

int RunPlayer(const std::string& arguments, std::string& output)
{
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + PlayerPath() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlayerProgram, HeadlessRunOfAFewFramesEndsCleanly)
{
    std::string output;
    ASSERT_EQ(0, RunPlayer("--frames 3 --device ci --data '" + TestPlayerDataFolder() + "'", output)) << output;
    size_t at = 0;
    for (const char* line : {"runtime start", "-> applicationDidFinishLaunching()", "engine start without graphics",
                             "-> applicationDidBecomeActive()", "graphics start", "(build index 0) loaded", "application loaded",
                             "player loop", "3 frames", "additive load of the second scene", "2 scenes loaded",
                             "single load of the second scene", "1 scenes loaded", "-> applicationWillResignActive()",
                             "-> applicationDidEnterBackground()", "-> applicationWillTerminate()", "player shutdown",
                             "runtime cleanup", "shutdown, in all"})
    {
        size_t found = output.find(line, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << output;
        at = found;
    }
}

TEST(PlayerProgram, InputScriptDrivesAHeadlessRun)
{
    char path[] = "/tmp/davor-input-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char script[] = "touch 1 began 100 200\nframe\nwait 0.1\ntouch 1 ended 100 200\nkey Q shift\nframe\n";
    ASSERT_EQ(static_cast<ssize_t>(sizeof(script) - 1), write(fd, script, sizeof(script) - 1));
    close(fd);
    std::string output;
    EXPECT_EQ(0, RunPlayer(std::string("--frames 4 --device ci --data '") + TestPlayerDataFolder() + "' --input-script " + path, output)) << output;

    // A script line the reader does not know stops the run before it starts.
    fd = open(path, O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const char bad[] = "swipe 1 2 3\n";
    ASSERT_EQ(static_cast<ssize_t>(sizeof(bad) - 1), write(fd, bad, sizeof(bad) - 1));
    close(fd);
    output.clear();
    EXPECT_EQ(2, RunPlayer(std::string("--frames 4 --input-script ") + path, output));
    EXPECT_NE(std::string::npos, output.find("not understood")) << output;
    unlink(path);
}

TEST(PlayerProgram, HeadlessFramesAreRenderedAndCaptured)
{
    char folder[] = "/tmp/davor-shots-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    std::string output;
    ASSERT_EQ(0, RunPlayer(std::string("--frames 2 --device ci --data '") + TestPlayerDataFolder() + "' --screenshot " + folder, output)) << output;
    EXPECT_NE(std::string::npos, output.find("OpenGL ES")) << output;
    std::string first = std::string(folder) + "/frame-000001.png";
    FILE* png = fopen(first.c_str(), "rb");
    ASSERT_NE(nullptr, png) << output;
    unsigned char signature[8] = {};
    EXPECT_EQ(8u, fread(signature, 1, 8, png));
    fclose(png);
    EXPECT_EQ(0x89, signature[0]);
    EXPECT_EQ('P', signature[1]);
    std::string command = std::string("rm -rf '") + folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
}

TEST(PlayerProgram, MissingPlayerDataEndsTheStartWithStatusOne)
{
    std::string output;
    EXPECT_EQ(1, RunPlayer("--frames 3 --device ci --data /tmp", output));
    EXPECT_NE(std::string::npos, output.find("   engine intialization failed\n")) << output;
}

TEST(PlayerProgram, BadOptionsAreRefusedWithTheReason)
{
    const struct
    {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--frames 0", "--frames wants a positive whole number, not '0'"},
        {"--frames -3", "--frames wants a positive whole number, not '-3'"},
        {"--frames", "option '--frames' needs a value"},
        {"--device tablet", "unknown device profile 'tablet'"},
        {"--data /nonexistent/folder", "--data: '/nonexistent/folder' is not a folder"},
        {"--fast", "unknown option '--fast'"},
        {"--input-script /nonexistent/script.txt", "cannot read input script '/nonexistent/script.txt'"},
        {"--screenshot /nonexistent/shots", "cannot make the screenshot folder '/nonexistent/shots'"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(2, RunPlayer(c.arguments, output)) << c.arguments;
        EXPECT_NE(std::string::npos, output.find(c.message)) << c.arguments << "\n" << output;
    }
}

TEST(PlayerOptions, ValuesAreReadAndEngineArgumentsLeftAlone)
{
    const char* argv[] = {"davor-player", "-nographics", "--frames", "12", "--window", "--device", "phone", "--screenshot", "/tmp/shots"};
    PlayerOptions options;
    core::string error;
    ASSERT_TRUE(ParsePlayerOptions(9, argv, options, error)) << error.c_str();
    EXPECT_EQ(12u, options.frames);
    EXPECT_TRUE(options.window);
    EXPECT_EQ("phone", options.device);
    EXPECT_EQ("/tmp/shots", options.screenshotFolder);
    EXPECT_TRUE(options.dataFolder.empty());
}
} // namespace
