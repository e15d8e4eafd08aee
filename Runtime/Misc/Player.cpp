#include "Runtime/Misc/Player.h"

#include <cstdlib>

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Interfaces/IVRDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Console.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/EngineInitialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
constexpr const char* kPlayerDataArchive = "data.ruzed3i";
constexpr const char* kGlobalSettingsFile = "globalgamemanagers";
constexpr const char* kGlobalAssetsFile = "globalgamemanagers.assets";
constexpr const char* kBuiltinResourcesPath = "library/davor default resources";
constexpr const char* kBuiltinResourcesFile = "Data/davor default resources";
constexpr const char* kBuiltinExtraPath = "Resources/davor_builtin_extra";
constexpr const char* kFirstLevelFile = "level0";
constexpr const char* kFirstSharedAssetsFile = "sharedassets0.assets";

BootConfig::Parameter<bool> s_WaitForNativeDebugger("wait-for-native-debugger", false);
BootConfig::Parameter<bool> s_WaitForManagedDebugger("wait-for-managed-debugger", false);
bool s_NativeDebuggerWaitDone = false;
bool s_ManagedDebuggerWaitDone = false;

StartupAlertFunction s_StartupAlert = nullptr;

void ShowStartupAlert(const char* text)
{
    if (s_StartupAlert != nullptr)
        s_StartupAlert(text);
    else
        ConsolePrintf("%s\n", text);
}

void WaitForNativeDebugger()
{
    if (s_NativeDebuggerWaitDone || !s_WaitForNativeDebugger())
        return;
    ShowStartupAlert("You can attach a native debugger now if you want");
    s_NativeDebuggerWaitDone = true;
}

void WaitForManagedDebugger()
{
    if (s_ManagedDebuggerWaitDone)
        return;
    if (std::getenv("DAVOR_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr && !s_WaitForManagedDebugger())
        return;
    ShowStartupAlert("You can attach a managed debugger now if you want");
    s_ManagedDebuggerWaitDone = true;
}
} // namespace

void SetStartupAlertFunction(StartupAlertFunction alert)
{
    s_StartupAlert = alert;
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder)
{
    WaitForNativeDebugger();

    GetFileSystem().SetCurrentDirectory(dataFolder.c_str());

    CreatePersistentManager();
    PersistentManager& persistent = GetPersistentManager();
    persistent.SetPathRemap(kBuiltinResourcesPath, AppendPathName(applicationFolder, kBuiltinResourcesFile).c_str());
    persistent.SetPathRemap(ToLower(kBuiltinExtraPath).c_str(), kBuiltinExtraPath);

    if (!InitializeEngineNoGraphics())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }

    GetFileSystem().MountPlayerDataArchive(dataFolder.c_str(), AppendPathName(dataFolder, kPlayerDataArchive).c_str());

    if (!IsFileCreated(AppendPathName(dataFolder, kGlobalSettingsFile).c_str()))
    {
        ConsolePrintf("No GlobalGameManagers file was found at %s, quitting player!\n", dataFolder.c_str());
        return false;
    }

    PersistentManagerLoader loader(persistent);
    core::string error = LoadStartUpManagers(kGlobalSettingsFile, loader);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // Data from too old an engine ends the process here.
    PlayerStartUpCheckBuildSettings();

    GlobalCallbacks::Get().engineInitialized.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }

    WaitForManagedDebugger();

    // Only after the start without graphics made the persistent manager.
    if (GetPersistentManagerPtr() == nullptr)
    {
        ConsolePrintf("PlayerInitEngineGraphics: the engine was not started without graphics first\n");
        return false;
    }
    PersistentManagerLoader loader(GetPersistentManager());
    core::string error = LoadAllGlobalManagers(kGlobalSettingsFile, kGlobalAssetsFile, 0xFFFFFFFFu, loader);
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }

    GlobalCallbacks::Get().graphicsInitialized.Invoke();
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(bool async)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateInitialScene();
    GlobalCallbacks::Get().beforeFirstScene.Invoke();
    if (IVRDevice* vr = GetIVRDevice(); vr != nullptr && vr->TakeOverFirstSceneLoad())
        return nullptr;

    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
    BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->GetScenes().empty())
    {
        ErrorString("The build settings list no scene to start with.");
        return nullptr;
    }
    const core::string scenePath = build->GetScenes()[0];

    SceneLoadParameters parameters;
    parameters.mode = kSceneLoadFirstScene;
    if (async)
        return scenes.StartSceneLoad(scenePath.c_str(), kFirstLevelFile, kFirstSharedAssetsFile, 0, parameters, nullptr);
    parameters.mustCompleteNextFrame = true;
    scenes.LoadSceneSync(scenePath.c_str(), kFirstLevelFile, kFirstSharedAssetsFile, 0, parameters);
    return nullptr;
}

bool PlayerCleanup(bool forceQuit)
{
    SetPlayerPause(kPlayerPaused, false);
    if (!DecideQuit(forceQuit))
    {
        SetPlayerPause(kPlayerRunning, false);
        return false;
    }

    GlobalCallbacks::Get().engineShutdown.Invoke();
    DestroyPreloadManager();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->ReleaseLoadingScenes();
    PlayerPrefs::Sync();
    // The shell's input state goes before the engine objects its input reaches.
    ShutdownEngineInput();
    CleanupEngine();
    CleanupSceneManager();
    CleanupPersistentManager();
    DestroyAsyncReadManager();
    ShutdownScriptingRuntime();
    JobSystemCleanup();
    return true;
}
