// The first and last steps of the engine's life on the main thread: InitializeRuntime records
// the main thread, installs the allocators, sets up the file system and creates the runtime
// statics; CleanupRuntime undoes it in reverse and dismantles the allocators.
#pragma once

// Runs once; false when the runtime was already initialised.
bool InitializeRuntime();
// Only after InitializeRuntime; nothing may allocate through the allocators afterwards.
void CleanupRuntime();
bool IsRuntimeInitialized();
