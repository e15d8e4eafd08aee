// The engine's entries for the shell: the staged start (runtime, engine without graphics,
// graphics, first scene), the per-frame step, pause and focus, memory warnings, quitting and
// clean-up, the rendering-API list, the table of connected displays kept for scripts, and the
// hand-over of platform events into the player loop. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/String.h"

// ---- start-up ----
// Makes the present moment the start-up time base.
void EngineInitStartTime();
// Script runtime, the engine without graphics and the screen manager's orientation settings. The
// data folder is "<bundlePath>/Data" unless given. Failures print a line and end the process
// with status 1.
void EngineInitNoGraphics(const char* bundlePath, const char* dataFolder = nullptr);
// Graphics device, graphics-dependent engine start (global game-manager assets), motion sensors
// and input. Failures print a line and end the process with status 1.
void EngineInitGraphics();
// Loads "level0" with "sharedassets0.assets" as the first scene: in the background (the caller owns
// one reference of the operation) or at once (null).
class LoadSceneOperation;
LoadSceneOperation* LoadFirstScene(bool background);

// Whether the graphics start may use the gyroscope and device motion (the shell sets it on).
void EngineSetGyroscopeSwitch(bool on);
// Sends the display list to scripts and starts the first scene's load.
void EngineLoadApplication();

// How the graphics start goes: the device is made by a function the graphics layer installs;
// without one (or when it fails) the start fails, unless the engine runs with "-nographics".
using GfxDeviceInitializer = bool (*)();
void SetGfxDeviceInitializer(GfxDeviceInitializer initializer);
// Skips the graphics device: set by "-nographics", or by the shell for a headless run that found
// no rendering API.
void EngineSetNoGraphics(bool noGraphics);
bool EngineHasGraphics();

// ---- per frame ----
void EngineUpdateDeviceInput();
void EngineRunFrame();
void EngineFrameStep(bool batchMode);
void EngineApplyPendingScreenChanges();
// The on-screen keyboard asks to be shown at the start of the next tick.
void EngineSetKeyboardShowPending();
// The player loop's "EarlyUpdate/DeliverIosPlatformEvents" step.
void EngineDeliverPlatformEvents();
bool EngineIsFirstSceneLoaded();
bool EngineIsFirstSceneLoading();

// ---- pause, focus, memory, quit ----
void EngineWillPause();
void EngineWillResume();
void EnginePause(bool pause);
void EngineSetPlayerFocus(bool focus);
void EngineLowMemory();
// Player clean-up, the displays' engine buffers, the graphics device, then the runtime. Only the
// first call acts.
void EngineCleanup();
bool EngineIsCleanedUp();

// The shell's side of a quit requested by scripts. The app controller installs both.
struct EngineShellQuitHooks
{
    void (*quitApplication)();
    void (*destroyDisplayLink)();
};
void SetEngineShellQuitHooks(const EngineShellQuitHooks& hooks);

// ---- rendering API ----
// Rendering APIs are the display code's numbers (Classes/Davor/RenderingAPI.h): 0 none, 2 OpenGL
// ES 2, 3 OpenGL ES 3, 4 Metal.
// Maps the build's renderer numbers (16 Metal, 11 OpenGL ES 3, 8 OpenGL ES 2; others skipped) of
// the first `maxCount` entries to API numbers; a list that gives none yields the single entry 2.
// Answers the number written.
int32_t EngineGetRenderingAPIs(const int32_t* graphicsAPIs, size_t graphicsAPICount, int32_t maxCount, int32_t* out);
// The same for the build settings' list (empty without build settings).
int32_t EngineGetRenderingAPIs(int32_t maxCount, int32_t* out);
int32_t EngineGetRenderingAPI();

// ---- displays ----
constexpr uint32_t kMaxDisplays = 8;

struct DisplayRenderingInfo
{
    void* display;          // the display connection; null for a free entry
    uint32_t renderingWidth;
    uint32_t renderingHeight;
    float refreshRate;
};

// Reads a display's rendering size; installed by the shell over the display code.
using DisplayRenderingExtentProvider = void (*)(void* display, uint32_t& width, uint32_t& height);
void SetDisplayRenderingExtentProvider(DisplayRenderingExtentProvider provider);

void EngineUpdateDisplayList(void* const* displays, uint32_t count);
uint32_t EngineGetDisplayCount();
// Null for an index out of range or a free entry; fills the size once from the provider.
DisplayRenderingInfo* GetDisplayRenderingInfo(int32_t index);
void EngineInvalidateDisplaySize(void* display);
bool EngineDisplayIsMain(int32_t index);
void EngineSendDisplayListToScripts();
void EngineNotifyDisplaysUpdated();

// The scale the shell gives the game view on a screen of this native scale and DPI: with fixed-DPI
// resolution scaling and a target density, a screen denser than the target (times the quality
// level's factor) is scaled down to it; otherwise -1 (no override).
float EngineContentScaleForScreen(double nativeScale, float screenDPI);

// ---- screen and orientation forwards for the shell's views ----
void EngineRenderingSize(int32_t& width, int32_t& height);
int32_t EngineUpdateScreenSize(int32_t width, int32_t height, int32_t orientation);
void EngineSetSafeArea(float x, float y, float width, float height);
void EngineSetWindowSize(int32_t width, int32_t height);
int32_t EngineRequestedOrientation();
bool EngineIsOrientationAllowed(int32_t orientation);
bool EngineOrientationChangeRequested();
bool EngineAutorotationRequested();
bool EngineAutorotationSettingsChanged();
void EngineClearOrientationRequest();
core::string EngineLaunchStoryboardName();

// Called after each inner stage of the start and the shutdown with its name and its start time
// (seconds since start-up); the player program prints them.
using EngineStageReporter = void (*)(const char* stage, double stageStartSeconds);
void SetEngineStageReporter(EngineStageReporter reporter);

// Back to the state of a fresh process (tests).
void ResetEnginePlayerEntries();
