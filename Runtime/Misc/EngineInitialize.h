// The engine's start after the runtime and its shutdown before it: registers every module's
// classes, numbers them, prepares the manager types and the message tables, starts the job
// system and runs the classes' start-up callbacks; ShutDownEngineCore undoes it in reverse.
#pragma once

// Main thread, after InitializeRuntime. Each failing step is reported with its name and start-up
// stops there: false is returned and nothing is undone.
bool InitializeEngine();
// Stops the job workers, clears the message tables and runs the classes' shut-down callbacks.
// The job system itself is destroyed afterwards with JobSystemCleanup.
void ShutDownEngineCore();
