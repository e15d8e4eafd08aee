// Joystick numbers by name: the platform's connected controllers come first, then the joysticks
// the engine adds itself (XR controllers), each with a connected flag.
#pragma once

#include <cstdint>

// The joystick's number (its row is the number + 1); -1 for a null name or an unknown name that
// is not to be added. The platform list is refreshed when more than a second old.
int32_t GetJoystickNumber(const char* name, bool addWhenMissing);
// Sets the connected flag of every engine-added joystick with that name.
void SetJoystickConnected(const char* name, bool connected);
bool IsJoystickConnected(const char* name);
