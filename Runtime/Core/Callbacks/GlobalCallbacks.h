// The engine's single static set of notification lists. Subsystems register into the list of
// the event they follow (usually at start-up) and the code that owns the event invokes it.
// Each list is added here by the code that invokes it, with that event's arguments.
#pragma once

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"

class AwakeAfterLoadQueue;
struct GarbageCollectorMarker;
struct LogEntry;
enum LogType : int32_t;

class GlobalCallbacks
{
public:
    static GlobalCallbacks& Get();

    // Every log entry: (entry, log type, whether the logging thread is the main thread).
    CallbackArray<const LogEntry&, LogType, bool> log;

    // Start-up and shutdown of the player.
    CallbackArray<> engineInitialized;     // the engine without graphics is up
    CallbackArray<> globalManagersLoaded;  // the global-manager data was loaded and awoken
    CallbackArray<> graphicsDeviceReady;   // end of the graphics device start-up
    CallbackArray<> graphicsInitialized;   // end of the player's graphics start-up
    CallbackArray<> beforeFirstScene;
    CallbackArray<> engineShutdown;        // start of the player shutdown
    CallbackArray<> exitPlayMode;

    // Scenes and objects.
    CallbackArray<int32_t> sceneUnloaded;  // scene handle
    CallbackArray<> scenesUnloaded;        // after the unloaded scenes were dropped
    CallbackArray<> levelLoaded;
    CallbackArray<int32_t, int32_t> activeSceneChanged; // previous handle (0 none), new handle
    CallbackArray<int32_t, int32_t> scenesMerged;       // source handle, destination handle
    // A loaded scene's objects before and after their awake: (scene handle, queue, load mode).
    CallbackArray<int32_t, AwakeAfterLoadQueue&, int32_t> sceneObjectsLoaded;
    CallbackArray<int32_t, AwakeAfterLoadQueue&, int32_t> sceneAwoken;
    // Each unused-asset collection: mark extra objects reachable (MarkInstanceIDReachable).
    CallbackArray<GarbageCollectorMarker&> collectUnloadRoots;
    CallbackArray<> beforeUnloadAll;
    CallbackArray<> objectsDestroyed;
    CallbackArray<> afterUnloadAll;

    // Application state.
    CallbackArray<bool> pause;             // paused
    CallbackArray<> lowMemory;
    CallbackArray<int32_t> deviceEvent;    // 0 initialise, 1 shutdown

    // Clocks and scripting.
    CallbackArray<> afterTimeReset;
    CallbackArray<> beforeDomainUnload;
    CallbackArray<> scriptAssembliesLoaded; // the script manager loaded the script assemblies

private:
    friend struct GlobalCallbacksStorage;
    constexpr GlobalCallbacks() = default;
};
