// The player's engine start and stop, in the order the shell calls them: the engine without
// graphics (data folder, persistent manager, global settings), then with graphics (global
// game-manager assets), and the shutdown that takes everything down again before the runtime.
#pragma once

#include "Runtime/Core/Containers/String.h"

// Shows a start-up notice and returns when it was dismissed. The shell installs its alert;
// without one the text goes to the console and start-up goes on.
using StartupAlertFunction = void (*)(const char* text);
void SetStartupAlertFunction(StartupAlertFunction alert);

// Engine start without graphics. dataFolder holds "globalgamemanagers" and the other player data
// files; applicationFolder holds "Data/davor default resources". Each failing step prints one
// console line starting with the step's name and returns false; build settings of too old an
// engine end the process with status 1.
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder);
// Engine start with graphics: the graphics side, the GPU check and the global game-manager
// assets. Same failure convention.
bool PlayerInitEngineGraphics();
class LoadSceneOperation;

// Starts loading the first scene of the build settings ("level0" with "sharedassets0.assets").
// async: returns the operation (the caller owns one reference and lets the frames advance it);
// otherwise loads it completely and returns null. Null as well without a scene list, and when a
// VR device takes the load over.
LoadSceneOperation* PlayerLoadFirstScene(bool async);

// The player's shutdown before CleanupRuntime. False (and the application running again) when
// the quit was declined; forceQuit makes the quit decision accept.
bool PlayerCleanup(bool forceQuit);

