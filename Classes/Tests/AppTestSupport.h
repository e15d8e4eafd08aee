// Shared pieces of the shell tests that launch the real application controller: where the test
// binary's generated player data lies, and the build settings the player's pause state follows.
#pragma once

#include <string>

class DavorAppController;

// The folder holding the running test binary (empty when it cannot be found).
std::string TestBinaryFolder();
// The player data the build generates next to the test binaries.
std::string TestPlayerDataFolder();
// Gives the engine a build settings manager when the launched data did not bring one.
void EnsureBuildSettingsManager();
// Starts the runtime on a virtual run loop with the CI device profile and returns a fresh headless
// controller on the generated player data, not launched yet; null when the runtime did not start.
DavorAppController* NewHeadlessTestController();
