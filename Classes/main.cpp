// The player program's entry: start-up clock, shell set-up, engine runtime, input switches, then
// the application with the app controller as its delegate.
#include <csignal>
#include <cstdio>

#include "Classes/DavorAppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/PlayerRun.h"
#include "PlatformDependent/iPhonePlayer/EngineInit.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"

int main(int argc, char** argv)
{
    EngineInitStartTime();

    PlayerOptions options;
    core::string error;
    if (!ParsePlayerOptions(argc, argv, options, error))
    {
        fprintf(stderr, "davor-player: %s\n%s", error.c_str(), PlayerOptionsUsage());
        return 2;
    }
    if (options.help)
    {
        fputs(PlayerOptionsUsage(), stdout);
        return 0;
    }
    PrepareRun(options);

    ShellInitialize();
    double runtimeStart = ShellStageClock();
    EngineInitRuntime(argc, argv);
    ShellReportStage("runtime start", runtimeStart);
    static const char kConstantData[] = "";
    printf("-> registered mono modules %p\n", static_cast<const void*>(kConstantData));
    ShellInitInputFlags();
    signal(SIGPIPE, SIG_IGN);

    DavorAppController* controller = new DavorAppController();
    if (!ConnectRun(options, *controller))
        return 2;
    return RunApplication(*controller);
}
