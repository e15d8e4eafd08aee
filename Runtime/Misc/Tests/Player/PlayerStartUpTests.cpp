#include "Runtime/Misc/Player.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
const char* const kNativeWaitOn[] = {"-wait-for-native-debugger", "1"};
const char* const kWaitsOff[] = {"-wait-for-native-debugger", "0", "-wait-for-managed-debugger", "false"};
std::vector<std::string> s_Lines;
int s_Alerts = 0;
std::string s_LastAlert;

bool Capture(int, const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_Lines.push_back(buffer);
    return false;
}

void CountAlert(const char* text)
{
    ++s_Alerts;
    s_LastAlert = text;
}

int CountLines(const std::string& line)
{
    int n = 0;
    for (const std::string& l : s_Lines)
        n += l == line;
    return n;
}

class FirstSceneVRDevice : public IVRDevice
{
public:
    bool AllowPauseStateChange(int32_t, int32_t) override { return true; }
    void SetPlayerPaused(bool) override {}
    bool TakeOverFirstSceneLoad() override
    {
        ++takeOvers;
        return true;
    }
    int takeOvers = 0;
};

int s_BeforeFirstScene = 0;
void CountBeforeFirstScene()
{
    ++s_BeforeFirstScene;
}

std::string MakeEmptyFolder()
{
    char pattern[] = "/tmp/davor-startup-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}
} // namespace

// Start-up changes process-wide state, so each case runs in a child process; the exit status is
// the number of failed checks.
TEST(PlayerStartUpDeathTest, MissingSettingsFileFailsAfterTheEngineStartedAndEachAlertShowsOnce)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Capture);
            SetStartupAlertFunction(CountAlert);
            int failures = 0;
            failures += !InitializeRuntime();
            BootConfig::GetGlobalConfig().InitFromCommandLine(kNativeWaitOn, 2);

            const std::string folder = MakeEmptyFolder();
            failures += PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str());
            failures += CountLines("No GlobalGameManagers file was found at " + folder + ", quitting player!\n") != 1;
            failures += !JobQueueExists(); // the engine was up before the check
            failures += s_Alerts != 1 || s_LastAlert != "You can attach a native debugger now if you want";

            // A second start: the engine cannot register its classes twice, and the wait is not repeated.
            failures += PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str());
            failures += CountLines("PlayerInitEngineNoGraphics: InitializeEngine failed\n") != 1;
            failures += s_Alerts != 1;

            // The graphics start prints the version once; the environment variable asks for the
            // managed-debugger wait; without the global assets the start fails with the reason.
            setenv("DAVOR_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "", 1);
            failures += PlayerInitEngineGraphics();
            failures += CountLines("Initialize engine version: 2018.4.15v1 (13f5a1bf9ca1)\n") != 1;
            failures += s_Alerts != 2 || s_LastAlert != "You can attach a managed debugger now if you want";
            failures +=
                CountLines("PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n") != 1;
            failures += !InitializeEngineGraphics();
            failures += CountLines("Initialize engine version: 2018.4.15v1 (13f5a1bf9ca1)\n") != 1;
            failures += PlayerInitEngineGraphics();
            failures += s_Alerts != 2;

            std::filesystem::remove_all(folder);
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlayerStartUpDeathTest, GraphicsStartBeforeTheEngineStartFailsWithItsReason)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Capture);
            int failures = !InitializeRuntime();
            failures += PlayerInitEngineGraphics();
            failures +=
                CountLines("PlayerInitEngineGraphics: the engine was not started without graphics first\n") != 1;
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlayerStartUpDeathTest, WaitsAreSkippedWhenNotAskedFor)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Capture);
            SetStartupAlertFunction(CountAlert);
            unsetenv("DAVOR_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
            int failures = 0;
            failures += !InitializeRuntime();
            BootConfig::GetGlobalConfig().InitFromCommandLine(kWaitsOff, 4);
            const std::string folder = MakeEmptyFolder();
            failures += PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str());
            failures += PlayerInitEngineGraphics();
            failures += s_Alerts != 0;
            std::filesystem::remove_all(folder);
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlayerStartUpDeathTest, AVRDeviceTakesTheFirstSceneOverAfterTheInitialScene)
{
    EXPECT_EXIT(
        {
            SetConsolePrintHook(Capture);
            int failures = !InitializeRuntime();
            failures += !InitializeEngineNoGraphics();
            GlobalCallbacks::Get().beforeFirstScene.Register(&CountBeforeFirstScene);
            FirstSceneVRDevice device;
            SetIVRDevice(&device);

            // No build settings are needed: the device does the load, the player starts none.
            failures += PlayerLoadFirstScene(true) != nullptr;
            failures += device.takeOvers != 1;
            failures += s_BeforeFirstScene != 1;
            failures += GetSceneManager().GetSceneCount() != 1;
            failures += GetSceneManager().GetLoadingSceneCount() != 0;
            failures += GetSceneManager().GetActiveScene() == nullptr;
            SetIVRDevice(nullptr);
            _exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}
