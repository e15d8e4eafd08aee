#include "PlatformDependent/iPhonePlayer/EnginePlayerEntries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "PlatformDependent/iPhonePlayer/AppFacts.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/Sensors.h"
#include "PlatformDependent/iPhonePlayer/ShellSettings.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct PlayerState
{
    bool firstSceneLoaded = false;
    bool pauseAnnounced = false;
    bool deviceInputStarted = false;
    bool displayListChanged = false;
    bool pauseMessagePending = false;
    bool resumeMessagePending = false;
    bool keyboardShowPending = false;
    bool graphics = false;
    bool cleanedUp = false;
    bool engineStarted = false;
    bool noGraphics = false;
};
PlayerState s_State;
LoadSceneOperation* s_FirstSceneOperation = nullptr;
GfxDeviceInitializer s_GfxDeviceInitializer = nullptr;
EngineShellQuitHooks s_QuitHooks = {nullptr, nullptr};
bool s_GyroscopeSwitch = false;
EngineStageReporter s_StageReporter = nullptr;

void ReportStage(const char* stage, double start)
{
    if (s_StageReporter != nullptr)
        s_StageReporter(stage, start);
}

struct DisplayTable
{
    uint32_t count;
    DisplayRenderingInfo entries[kMaxDisplays];
    bool sizeKnown[kMaxDisplays];
};
DisplayTable s_Displays;
DisplayRenderingExtentProvider s_ExtentProvider = nullptr;

[[noreturn]] void StartUpFailed(const char* what)
{
    ConsolePrintf("   %s\n", what);
    fflush(stdout);
    exit(1);
}

void WarnOffMainThread()
{
    if (!CurrentThreadIsMainThread())
    {
        fputs("Warning: Calling DavorPause functions should be done on the main thread!", stdout);
        fflush(stdout);
    }
}

void BroadcastApplicationPause(bool paused)
{
    SendMessageToEveryActiveGameObject(kApplicationPause, &paused);
}

// The engine's orientation request from the player setting's default orientation.
void ApplyOrientationSettings(const PlayerSettingsData& settings)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    screen.SetAllowOrientation(kPortrait, settings.allowedAutorotateToPortrait);
    screen.SetAllowOrientation(kPortraitUpsideDown, settings.allowedAutorotateToPortraitUpsideDown);
    screen.SetAllowOrientation(kLandscapeRight, settings.allowedAutorotateToLandscapeRight);
    screen.SetAllowOrientation(kLandscapeLeft, settings.allowedAutorotateToLandscapeLeft);
    static const int32_t kRequestForDefault[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kAutoRotation};
    int32_t value = settings.defaultScreenOrientation;
    if (value >= 0 && value < 5)
        screen.RequestOrientation(kRequestForDefault[value]);
}
} // namespace

// ---- start-up ----

void EngineInitStartTime()
{
    GetTimeSinceStartup();
}

void EngineInitNoGraphics(const char* bundlePath, const char* dataFolder)
{
    core::string bundle(bundlePath != nullptr ? bundlePath : "");
    core::string data = dataFolder != nullptr && dataFolder[0] != '\0' ? core::string(dataFolder) : AppendPathName(bundle, "Data");
    if (!PlayerInitEngineNoGraphics(data, bundle))
        StartUpFailed("engine intialization failed");
    s_State.engineStarted = true;
    gPlayerLoopCallbacks.EarlyUpdate.DeliverIosPlatformEvents = &EngineDeliverPlatformEvents;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        ApplyOrientationSettings(settings->GetData());
}

void EngineSetGyroscopeSwitch(bool on)
{
    s_GyroscopeSwitch = on;
}

void SetGfxDeviceInitializer(GfxDeviceInitializer initializer)
{
    s_GfxDeviceInitializer = initializer;
}

bool EngineHasGraphics()
{
    return s_State.graphics;
}

void EngineSetNoGraphics(bool noGraphics)
{
    s_State.noGraphics = noGraphics;
}

void EngineInitGraphics()
{
    if (s_State.noGraphics || HasCommandLineOption("nographics"))
        s_State.graphics = false;
    else if (s_GfxDeviceInitializer == nullptr || !s_GfxDeviceInitializer())
        StartUpFailed("gfx device intialization failed");
    else
        s_State.graphics = true;

    double start = GetTimeSinceStartup();
    if (!PlayerInitEngineGraphics())
        StartUpFailed("gfx intialization failed");
    ReportStage("global game-manager assets", start);

    const PlayerSettings* settings = GetPlayerSettingsPtr();
    bool disableOldInput = settings != nullptr && settings->GetData().disableOldInputManagerSupport;
    if (!disableOldInput)
    {
        // The sensors this system has: none unless a platform source fills the readings.
        static CMMotionManager s_MotionManager;
        StartMotionSensors(&s_MotionManager, s_GyroscopeSwitch, GetAccelerometerFrequency());
    }
    InitEngineInput(disableOldInput);
}

LoadSceneOperation* LoadFirstScene(bool background)
{
    return PlayerLoadFirstScene(background);
}

namespace
{
// The engine splash screen is the player setting's; this build has no splash renderer, so its
// logos are done as soon as the load starts.
bool IsSplashScreenEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetSplashScreen().m_ShowDavorSplashScreen;
}
} // namespace

void EngineLoadApplication()
{
    EngineSendDisplayListToScripts();
    // A VR device shows no splash screen: its first scene loads at once.
    if (!IsSplashScreenEnabled() || GetIVRDevice() != nullptr)
    {
        LoadFirstScene(false);
        s_State.firstSceneLoaded = true;
        return;
    }
    s_FirstSceneOperation = LoadFirstScene(true);
    if (s_FirstSceneOperation != nullptr)
        s_FirstSceneOperation->SetAllowSceneActivation(false);
    else
        s_State.firstSceneLoaded = true;
}

// ---- per frame ----

void EngineUpdateDeviceInput()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    TouchInput& touches = GetTouchInput();
    if (!s_State.deviceInputStarted)
    {
        touches.ResetInput();
        s_State.deviceInputStarted = true;
    }
    ReadGyroscope();
    ReadAccelerometer();
    touches.UpdateTouches();
}

void EngineRunFrame()
{
    EngineFrameStep(false);
}

void EngineFrameStep(bool batchMode)
{
    if (s_State.cleanedUp)
        return;
    SetIsBatchmode(batchMode);
    IsBatchMode = batchMode;
    IsNotBatchModeFrame = !batchMode;

    if (s_State.firstSceneLoaded)
    {
        PlayerLoop();
    }
    else if (s_FirstSceneOperation != nullptr)
    {
        if (!s_FirstSceneOperation->GetAllowSceneActivation())
            s_FirstSceneOperation->SetAllowSceneActivation(true);
        GetPreloadManager().UpdatePreloading();
        if (s_FirstSceneOperation->IsDone())
        {
            s_FirstSceneOperation->Release();
            s_FirstSceneOperation = nullptr;
            s_State.firstSceneLoaded = true;
            PlayerLoop();
        }
    }
    else
    {
        GetPreloadManager().UpdatePreloading();
    }

    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    if (input->IsQuitRequested())
    {
        EngineCleanup();
        if (s_QuitHooks.quitApplication != nullptr)
            s_QuitHooks.quitApplication();
    }
    else if (input->IsStopRequested())
    {
        EngineCleanup();
        if (s_QuitHooks.destroyDisplayLink != nullptr)
            s_QuitHooks.destroyDisplayLink();
    }
}

void EngineSetKeyboardShowPending()
{
    s_State.keyboardShowPending = true;
}

void EngineApplyPendingScreenChanges()
{
    if (!s_State.keyboardShowPending)
        return;
    s_State.keyboardShowPending = false;
    KeyboardShow();
}

void EngineDeliverPlatformEvents()
{
    if (s_State.displayListChanged)
    {
        EngineNotifyDisplaysUpdated();
        s_State.displayListChanged = false;
    }
    if (s_State.pauseMessagePending)
    {
        BroadcastApplicationPause(true);
        s_State.pauseMessagePending = false;
    }
    if (s_State.resumeMessagePending)
    {
        BroadcastApplicationPause(false);
        s_State.resumeMessagePending = false;
    }
}

bool EngineIsFirstSceneLoaded()
{
    return s_State.firstSceneLoaded;
}

bool EngineIsFirstSceneLoading()
{
    return s_FirstSceneOperation != nullptr;
}

// ---- pause, focus, memory, quit ----

void EngineWillPause()
{
    WarnOffMainThread();
    if (EngineIsPaused() || s_State.resumeMessagePending)
        return;
    s_State.pauseAnnounced = true;
    s_State.pauseMessagePending = true;
}

void EngineWillResume()
{
    WarnOffMainThread();
    if (!EngineIsPaused() || s_State.pauseMessagePending)
        return;
    s_State.pauseAnnounced = true;
    s_State.resumeMessagePending = true;
}

void EnginePause(bool pause)
{
    WarnOffMainThread();
    if (!s_State.pauseAnnounced)
        BroadcastApplicationPause(pause);
    s_State.pauseAnnounced = false;
    SetPlayerPause(pause ? kPlayerPaused : kPlayerRunning, true);
    PlayerPrefs::Sync();
}

void EngineSetPlayerFocus(bool focus)
{
    SetPlayerFocus(focus, false);
}

void EngineLowMemory()
{
    HandleLowMemory();
}

void SetEngineShellQuitHooks(const EngineShellQuitHooks& hooks)
{
    s_QuitHooks = hooks;
}

void EngineCleanup()
{
    if (s_State.cleanedUp)
        return;
    s_State.cleanedUp = true;
    if (s_FirstSceneOperation != nullptr)
    {
        s_FirstSceneOperation->Release();
        s_FirstSceneOperation = nullptr;
    }
    double start = GetTimeSinceStartup();
    if (s_State.engineStarted)
    {
        PlayerCleanup(true);
        ReportStage("player shutdown (managers, scenes, scripts, threads)", start);
    }
    start = GetTimeSinceStartup();
    ShellDestroyEngineBuffers();
    s_State.graphics = false;
    ReportStage("display engine buffers released", start);
    start = GetTimeSinceStartup();
    if (IsRuntimeInitialized())
        CleanupRuntime();
    ReportStage("runtime cleanup", start);
}

bool EngineIsCleanedUp()
{
    return s_State.cleanedUp;
}

// ---- rendering API ----

int32_t EngineGetRenderingAPIs(const int32_t* graphicsAPIs, size_t graphicsAPICount, int32_t maxCount, int32_t* out)
{
    int32_t written = 0;
    for (size_t i = 0; graphicsAPIs != nullptr && i < graphicsAPICount && static_cast<int32_t>(i) < maxCount; ++i)
    {
        switch (graphicsAPIs[i])
        {
            case 16: out[written++] = apiMetal; break;
            case 11: out[written++] = apiOpenGLES3; break;
            case 8: out[written++] = apiOpenGLES2; break;
            default: break;
        }
    }
    if (written == 0 && maxCount > 0)
        out[written++] = apiOpenGLES2;
    return written;
}

int32_t EngineGetRenderingAPI()
{
    return DavorSelectedRenderingAPI();
}

int32_t EngineGetRenderingAPIs(int32_t maxCount, int32_t* out)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return EngineGetRenderingAPIs(nullptr, 0, maxCount, out);
    const dynamic_array<int32_t>& apis = build->GetGraphicsAPIs();
    return EngineGetRenderingAPIs(apis.data(), apis.size(), maxCount, out);
}

// ---- displays ----

void SetDisplayRenderingExtentProvider(DisplayRenderingExtentProvider provider)
{
    s_ExtentProvider = provider;
}

void EngineUpdateDisplayList(void* const* displays, uint32_t count)
{
    auto listed = [&](void* display) {
        for (uint32_t i = 0; i < count; ++i)
            if (displays[i] == display)
                return true;
        return false;
    };
    for (uint32_t i = 0; i < s_Displays.count; ++i)
    {
        if (s_Displays.entries[i].display != nullptr && !listed(s_Displays.entries[i].display))
            s_Displays.entries[i].display = nullptr;
    }
    for (uint32_t n = 0; n < count; ++n)
    {
        void* display = displays[n];
        if (display == nullptr)
            continue;
        bool present = false;
        for (uint32_t i = 0; i < s_Displays.count && !present; ++i)
            present = s_Displays.entries[i].display == display;
        if (present)
            continue;
        uint32_t slot = s_Displays.count;
        for (uint32_t i = 0; i < s_Displays.count; ++i)
        {
            if (s_Displays.entries[i].display == nullptr)
            {
                slot = i;
                break;
            }
        }
        if (slot == s_Displays.count)
        {
            if (s_Displays.count >= kMaxDisplays)
                continue;
            ++s_Displays.count;
        }
        s_Displays.entries[slot] = DisplayRenderingInfo{display, 0, 0, 0.0f};
    }
    for (uint32_t i = 0; i < s_Displays.count; ++i)
        s_Displays.sizeKnown[i] = false;
    s_State.displayListChanged = true;
}

uint32_t EngineGetDisplayCount()
{
    return s_Displays.count;
}

DisplayRenderingInfo* GetDisplayRenderingInfo(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= s_Displays.count)
        return nullptr;
    DisplayRenderingInfo& entry = s_Displays.entries[index];
    if (entry.display == nullptr)
        return nullptr;
    if (!s_Displays.sizeKnown[index])
    {
        if (s_ExtentProvider != nullptr)
            s_ExtentProvider(entry.display, entry.renderingWidth, entry.renderingHeight);
        s_Displays.sizeKnown[index] = true;
    }
    return &entry;
}

void EngineInvalidateDisplaySize(void* display)
{
    for (uint32_t i = 0; i < s_Displays.count; ++i)
    {
        if (s_Displays.entries[i].display == display)
            s_Displays.sizeKnown[i] = false;
    }
}

bool EngineDisplayIsMain(int32_t index)
{
    return index == 0;
}

namespace
{
ScriptingClassPtr DisplayScriptClass()
{
    return FindScriptingClass("DavorEngine.CoreModule.dll", "DavorEngine", "Display");
}
} // namespace

void EngineSendDisplayListToScripts()
{
    ScriptingClassPtr display = DisplayScriptClass();
    ScriptingClassPtr intPtr = GetCommonScriptingClasses().intPtr;
    if (display == nullptr || intPtr == nullptr)
        return;
    ScriptingMethodPtr method = GetScriptingMethodByName(display, "RecreateDisplayList", 1);
    if (method == nullptr)
        return;
    ScriptingObjectPtr array = ScriptingArrayNew(intPtr, sizeof(intptr_t), static_cast<int32_t>(s_Displays.count));
    for (uint32_t i = 0; i < s_Displays.count; ++i)
        *static_cast<intptr_t*>(ScriptingArrayElementAddress(array, static_cast<int32_t>(i), sizeof(intptr_t))) =
            reinterpret_cast<intptr_t>(s_Displays.entries[i].display);
    ScriptingInvocation invocation(method);
    invocation.AddArray(array);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void EngineNotifyDisplaysUpdated()
{
    EngineSendDisplayListToScripts();
    ScriptingClassPtr display = DisplayScriptClass();
    if (display == nullptr)
        return;
    if (ScriptingMethodPtr method = GetScriptingMethodByName(display, "FireDisplaysUpdated", 0))
    {
        ScriptingInvocation invocation(method);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
}

float EngineContentScaleForScreen(double nativeScale, float screenDPI)
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    if (player == nullptr || player->GetData().resolutionScalingMode != 1 || player->GetData().targetPixelDensity <= 0)
        return -1.0f;
    float factor = 1.0f;
    if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->GetLevels().empty())
        factor = quality->GetCurrent().resolutionScalingFixedDPIFactor;
    float target = static_cast<float>(player->GetData().targetPixelDensity) * factor;
    if (screenDPI <= target || screenDPI <= 0.0f)
        return -1.0f;
    return static_cast<float>(nativeScale) * (target / screenDPI);
}

// ---- screen and orientation forwards ----

void EngineRenderingSize(int32_t& width, int32_t& height)
{
    ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    int32_t requestedWidth = 0, requestedHeight = 0;
    screen.GetRequestedResolution(requestedWidth, requestedHeight);
    if (requestedWidth > 0 && requestedHeight > 0)
    {
        width = requestedWidth;
        height = requestedHeight;
        return;
    }
    screen.EngineRenderingSize(width, height);
}

int32_t EngineUpdateScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    return GetScreenManagerIPhone().EngineUpdateScreenSize(width, height, orientation);
}

void EngineSetSafeArea(float x, float y, float width, float height)
{
    GetScreenManagerIPhone().EngineSetSafeArea(ScreenRect{x, y, width, height});
}

void EngineSetWindowSize(int32_t width, int32_t height)
{
    GetScreenManagerIPhone().EngineSetWindowSize(width, height);
}

int32_t EngineRequestedOrientation()
{
    return GetScreenManagerIPhone().EngineRequestedOrientation();
}

bool EngineIsOrientationAllowed(int32_t orientation)
{
    return GetScreenManagerIPhone().GetAllowOrientation(orientation);
}

bool EngineOrientationChangeRequested()
{
    return GetScreenManagerIPhone().IsOrientationChangeRequested();
}

bool EngineAutorotationRequested()
{
    return GetScreenManagerIPhone().IsAutorotationRequested();
}

bool EngineAutorotationSettingsChanged()
{
    return GetScreenManagerIPhone().AutorotationSettingsChanged();
}

void EngineClearOrientationRequest()
{
    GetScreenManagerIPhone().EngineClearOrientationRequest();
}

core::string EngineLaunchStoryboardName()
{
    const char* name = GetLaunchStoryboardName();
    return core::string(name != nullptr ? name : "");
}

void SetEngineStageReporter(EngineStageReporter reporter)
{
    s_StageReporter = reporter;
}

void ResetEnginePlayerEntries()
{
    s_StageReporter = nullptr;
    s_State = PlayerState();
    s_FirstSceneOperation = nullptr;
    s_Displays = DisplayTable();
    s_ExtentProvider = nullptr;
    s_GfxDeviceInitializer = nullptr;
    s_QuitHooks = EngineShellQuitHooks{nullptr, nullptr};
}
