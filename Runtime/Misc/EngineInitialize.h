// The engine's start after the runtime and its shutdown before it: registers every module's
// classes, numbers them, prepares the manager types and the message tables, starts the job
// system, the script runtime and the file-read thread and runs the classes' start-up callbacks;
// the graphics start completes the message tables. The clean-up undoes it in reverse.
#pragma once

// Main thread, after InitializeRuntime. Each failing step is reported with its name and start-up
// stops there: false is returned and nothing is undone.
bool InitializeEngineNoGraphics();
// The graphics side of the start; once per process (later calls answer true at once). Prints the
// engine version line and resolves the message tables (handlers registered by then are final).
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
// Destroys every object in the unload-all order (scene roots, the script side of the remaining
// script objects by execution order, other run-time objects, the managers 23 down to 1, the rest)
// between the before- and after-unload-all callbacks.
void DestroyAllObjects();
// The unload-all step for the script side: every live MonoBehaviour, earliest script execution
// order first (ties in registry order), runs its pre-destroy script messages (OnDisable of
// scriptable objects). Nothing is deleted here.
void ShutdownLiveMonoBehaviours();
// The engine clean-up of the player shutdown: every object, the message tables, the classes'
// shut-down callbacks, the module shut-down callbacks, the graphics side and the job workers.
void CleanupEngine();
// Stops the job workers, clears the message tables and runs the classes' shut-down callbacks.
// The job system itself is destroyed afterwards with JobSystemCleanup.
void ShutDownEngineCore();
