// What the player program adds around the application delegate: one line per start-up and
// shutdown stage with its timings, the frame clock for the run (virtual and bounded when
// headless, real with a window), and the events of the run (SDL window events and input, or an
// input script fed one frame per display-link tick).
#pragma once

#include <cstdint>

#include "Classes/PlayerOptions.h"

class DavorAppController;

// "[  12.345 ms] <stage> (<duration> ms)<detail>": time since start-up, then the stage's own time.
void ShellReportStage(const char* stage, double stageStartSeconds, const char* detail = nullptr);
// Stage lines are printed only once enabled (the player program enables them).
void ShellEnableStageReports(bool enable);
// Seconds since start-up.
double ShellStageClock();

// Sets up the platform for the run: the device profile, the video driver (offscreen unless a
// window is wanted) and the main run loop's clock. Before anything reads device facts.
void PrepareRun(const PlayerOptions& options);
// Connects the run's events and frame reports to the controller. False when the input script
// cannot be read or parsed.
bool ConnectRun(const PlayerOptions& options, DavorAppController& controller);
// Runs the application: launch, the run loop until the frame limit or a quit, then termination.
int RunApplication(DavorAppController& controller);
