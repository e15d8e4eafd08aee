#include "Classes/PlayerRun.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/TouchRecognizerDelivery.h"
#include "Classes/DavorAppController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/SDLInputSource.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
SDLInputSource* s_SDLInput = nullptr;
InputScript* s_InputScript = nullptr;
SDL_Window* s_Window = nullptr;
bool s_SDLStarted = false;
double s_FirstFrameStart = 0.0;

// After the requested frames the run loads the second scene of the build, first added to the
// loaded scenes and then replacing them, each over as many frames as its integration takes.
struct SceneTour
{
    enum Step
    {
        kFrames,
        kAdditive,
        kSingle,
        kDone,
    };
    Step step = kFrames;
    LoadSceneOperation* operation = nullptr;
    double start = 0.0;
    uint64_t startFrame = 0;
};
SceneTour s_Tour;
// Headless frames take next to no time while the preload thread works: the wait is bounded in
// real time.
constexpr double kSceneLoadTimeLimit = 10.0;

void ReportSceneTimes(const SceneLoadTimes& times, const char* name)
{
    char detail[160];
    snprintf(detail, sizeof(detail), "preload thread %.3f ms, time-sliced %.3f ms, main-thread integration %.3f ms, total %.3f ms",
             times.performMs, times.timeSlicedMs, times.integrateMainThreadMs, times.totalMs);
    char stage[96];
    snprintf(stage, sizeof(stage), "scene \"%s\" (build index %d) loaded", name, times.buildIndex);
    printf("[%10.3f ms] %-52s %s\n", GetTimeSinceStartup() * 1000.0, stage, detail);
    fflush(stdout);
}

// Starts the next load of the tour; false when the build has no second scene.
bool StartTourLoad(bool additive)
{
    s_Tour.operation = GetSceneManager().LoadSceneAsync("", 1, LoadSceneRequest{additive ? kSceneLoadAdditive : kSceneLoadSingle, 0}, false);
    s_Tour.start = ShellStageClock();
    return s_Tour.operation != nullptr;
}

// One step of the tour after each frame; true when the run may end.
bool AdvanceSceneTour(uint64_t frames)
{
    switch (s_Tour.step)
    {
        case SceneTour::kFrames:
            s_Tour.step = StartTourLoad(true) ? SceneTour::kAdditive : SceneTour::kDone;
            s_Tour.startFrame = frames;
            return s_Tour.step == SceneTour::kDone;
        case SceneTour::kAdditive:
        case SceneTour::kSingle:
        {
            bool additive = s_Tour.step == SceneTour::kAdditive;
            bool done = s_Tour.operation->IsDone();
            if (!done && ShellStageClock() - s_Tour.start < kSceneLoadTimeLimit)
                return false;
            char detail[96];
            snprintf(detail, sizeof(detail), done ? "%llu frames, %zu scenes loaded" : "NOT DONE after %llu frames, %zu scenes loaded",
                     static_cast<unsigned long long>(frames - s_Tour.startFrame), GetSceneManager().GetSceneCount());
            ShellReportStage(additive ? "additive load of the second scene" : "single load of the second scene", s_Tour.start, detail);
            s_Tour.operation->Release();
            s_Tour.operation = nullptr;
            if (!done || !additive || !StartTourLoad(false))
            {
                s_Tour.step = SceneTour::kDone;
                return true;
            }
            s_Tour.step = SceneTour::kSingle;
            s_Tour.startFrame = frames;
            return false;
        }
        case SceneTour::kDone:
            return true;
    }
    return true;
}
uint64_t s_FrameLimit = 0;
bool s_StageReports = false;
double s_LastStageEnd = 0.0;
bool s_ScreenshotsWanted = false;

void PumpSDLEvents()
{
    if (!s_SDLStarted)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        // Closing the window ends the run; the application then terminates in order.
        if (event.type == SDL_QUIT || event.type == SDL_APP_TERMINATING)
        {
            RunLoop::Main().Stop();
            continue;
        }
        if (UIApplicationHandleSDLEvent(UIApplication::Shared(), event))
            continue;
        if (s_SDLInput != nullptr)
            s_SDLInput->HandleEvent(event);
        // A finger, or the mouse standing for one, also reaches the gesture recognizers on top.
        const bool mouse = (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) &&
            event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID;
        if (event.type == SDL_FINGERDOWN || (mouse && event.type == SDL_MOUSEBUTTONDOWN))
            DeliverTouchToRecognizers(ShellRootViewController(), true);
        else if (event.type == SDL_FINGERUP || (mouse && event.type == SDL_MOUSEBUTTONUP))
            DeliverTouchToRecognizers(ShellRootViewController(), false);
    }
}
} // namespace

double ShellStageClock()
{
    return GetTimeSinceStartup();
}

void ShellEnableStageReports(bool enable)
{
    s_StageReports = enable;
}

void ShellReportStage(const char* stage, double stageStartSeconds, const char* detail)
{
    double now = ShellStageClock();
    s_LastStageEnd = now;
    if (!s_StageReports)
        return;
    printf("[%10.3f ms] %-52s %9.3f ms%s%s\n", now * 1000.0, stage, (now - stageStartSeconds) * 1000.0, detail != nullptr ? "  " : "",
           detail != nullptr ? detail : "");
    fflush(stdout);
}

void PrepareRun(const PlayerOptions& options)
{
    if (!options.device.empty())
        setenv("DAVOR_DEVICE_PROFILE", options.device.c_str(), 1);
    if (!options.window)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RunLoop::ResetMain(options.window ? FrameClockMode::kReal : FrameClockMode::kVirtual);
    // Headless, the engine's time is the frame clock's: every frame lasts the fixed frame time.
    if (!options.window)
        TimeManager::SetTimeSource([] { return RunLoop::Main().GetClock().Now(); });
    ShellEnableStageReports(true);
    SetEngineStageReporter([](const char* stage, double start) { ShellReportStage(stage, start); });
    s_FrameLimit = options.frames != 0 ? options.frames : options.window ? 0 : PlayerOptions::kDefaultHeadlessFrames;
}

bool ConnectRun(const PlayerOptions& options, DavorAppController& controller)
{
    if (!options.dataFolder.empty())
        controller.SetDataFolder(options.dataFolder.c_str());
    controller.SetHeadlessWithoutGraphics(!options.window);
    s_ScreenshotsWanted = !options.screenshotFolder.empty();
    if (s_ScreenshotsWanted)
    {
        mkdir(options.screenshotFolder.c_str(), 0755);
        struct stat info;
        if (stat(options.screenshotFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        {
            fprintf(stderr, "davor-player: cannot make the screenshot folder '%s'\n", options.screenshotFolder.c_str());
            return false;
        }
        ShellCaptureFramesTo(options.screenshotFolder.c_str());
    }

    Uint32 systems = SDL_INIT_EVENTS | (options.window ? SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER : 0);
    if (SDL_Init(systems) == 0)
    {
        s_SDLStarted = true;
        if (options.window)
        {
            s_Window = SDL_CreateWindow("Davor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 375, 812, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (s_Window == nullptr)
                fprintf(stderr, "davor-player: no window (%s); running without one\n", SDL_GetError());
            controller.SetNativeWindow(s_Window);
        }
    }
    else
    {
        fprintf(stderr, "davor-player: SDL did not start (%s); no live input\n", SDL_GetError());
    }
    s_SDLInput = new SDLInputSource(GetTouchInput(), GetHardwareKeyboard());
    RunLoop::Main().SetEventSource(&PumpSDLEvents);

    if (!options.inputScript.empty())
    {
        std::ifstream file(options.inputScript.c_str(), std::ios::binary);
        if (!file)
        {
            fprintf(stderr, "davor-player: cannot read input script '%s'\n", options.inputScript.c_str());
            return false;
        }
        std::stringstream text;
        text << file.rdbuf();
        s_InputScript = new InputScript();
        if (!s_InputScript->Load(text.str().c_str()))
        {
            fprintf(stderr, "davor-player: input script '%s' not understood\n", options.inputScript.c_str());
            delete s_InputScript;
            s_InputScript = nullptr;
            return false;
        }
        controller.SetBetweenFramesInput([] { s_InputScript->RunFrame(GetTouchInput(), GetHardwareKeyboard()); });
    }

    controller.SetFrameObserver([&controller] {
        uint64_t frames = controller.GetFramesRun();
        // The frames are counted from the end of the engine start.
        if (frames == 1)
            s_FirstFrameStart = s_LastStageEnd;
        if (frames == s_FrameLimit)
        {
            char detail[96];
            double elapsed = ShellStageClock() - s_FirstFrameStart;
            snprintf(detail, sizeof(detail), "%llu frames, %.3f ms per frame", static_cast<unsigned long long>(frames),
                     elapsed * 1000.0 / static_cast<double>(frames));
            ShellReportStage("player loop", s_FirstFrameStart, detail);
        }
        if (s_FrameLimit != 0 && frames >= s_FrameLimit && AdvanceSceneTour(frames))
            RunLoop::Main().Stop();
    });
    LoadSceneOperation::GetTimingCallbacks().Register(&ReportSceneTimes);
    return true;
}

int RunApplication(DavorAppController& controller)
{
    UIApplication& application = UIApplication::Shared();
    double launchStart = ShellStageClock();
    if (!application.Launch(controller, UIApplicationLaunchOptions()))
        return 1;
    ShellReportStage("launch", launchStart);

    RunLoop::Main().Run();
    if (s_ScreenshotsWanted && !EngineHasGraphics())
        printf("davor-player: --screenshot: no rendering surface in this run, no screenshots taken\n");
    // Engine-allocated input state goes before the runtime's own shutdown.
    controller.SetBetweenFramesInput(nullptr);
    RunLoop::Main().SetEventSource(nullptr);
    delete s_InputScript;
    s_InputScript = nullptr;
    delete s_SDLInput;
    s_SDLInput = nullptr;

    // No frame is presented after the loop; the capture goes before the engine's memory does.
    if (s_ScreenshotsWanted)
        ShellCaptureFramesTo(nullptr);
    double shutdownStart = ShellStageClock();
    application.Terminate();
    ShellReportStage("shutdown, in all", shutdownStart);

    if (s_Window != nullptr)
        SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    if (s_SDLStarted)
        SDL_Quit();
    s_SDLStarted = false;
    return 0;
}
