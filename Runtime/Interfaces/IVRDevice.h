// What the engine core asks of the VR device (installed with SetIVRDevice when a device is
// present, null otherwise) around pausing the player and loading the first scene.
#pragma once

#include <cstdint>

class IVRDevice
{
public:
    IVRDevice() = default;
    IVRDevice(const IVRDevice&) = delete;
    IVRDevice& operator=(const IVRDevice&) = delete;
    virtual ~IVRDevice() = default;

    // False refuses the change of the application state (0 running, 1 interrupted, 2 paused).
    virtual bool AllowPauseStateChange(int32_t currentState, int32_t newState) = 0;
    virtual void SetPlayerPaused(bool paused) = 0;
    // The player's first scene: true when the device loads it itself, and the player starts no
    // load of its own. A device that leaves it to the player keeps this answer.
    virtual bool TakeOverFirstSceneLoad() { return false; }
};
