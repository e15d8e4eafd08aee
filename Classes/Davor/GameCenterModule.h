// The Game Center module's registration: the internal calls of GameCenterPlatform and
// GcLeaderboard, and the player-loop step that delivers queued results to the scripts.
#pragma once

void RegisterModule_GameCenter();
// Registers the internal calls only (done by RegisterModule_GameCenter).
void RegisterGameCenterInternalCalls();
