// The player's reactions to application state changes reported by the shell: pause and resume,
// focus, low memory, the target frame rate, and whether a quit may go ahead. Scripts hear of them
// through messages to every active game object and static methods of "Application".
#pragma once

#include <cstdint>

class MessageIdentifier;

enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerInterrupted = 1,
    kPlayerPaused = 2,
};

extern MessageIdentifier kApplicationPause;
extern MessageIdentifier kApplicationFocus;
extern MessageIdentifier kApplicationQuit;

// Main thread. `notify` also runs the pause callbacks of GlobalCallbacks.
void SetPlayerPause(PlayerPauseState state, bool notify);
PlayerPauseState GetPlayerPause();
bool EngineIsPaused();

// Main thread. A focus equal to the last one delivered is dropped unless forced.
void SetPlayerFocus(bool focus, bool force);
bool GetPlayerFocus();

void HandleLowMemory();

void SetTargetFrameRate(int32_t framesPerSecond);
int32_t GetTargetFrameRate();

// True when the quit goes ahead; otherwise the quit flags of the input manager are cleared.
bool DecideQuit(bool force);

// Sends the message, with an optional boolean, to the components of every game object active in
// the hierarchy.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, const bool* argument);

// Back to the start-up values (running, no focus delivered, no frame rate set).
void ResetPlayerPauseState();
