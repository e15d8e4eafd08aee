// What the display code tells the rest of the shell and the engine: the display list, a display
// whose size must be asked again, the game view's scale override, the present of a frame and the
// render delegate's frame-resolved notice. The application controller installs the calls; each
// one left null does nothing (the content scale then has no override).
#pragma once

#include <cstdint>

class UIScreen;
class DisplayConnection;

// What a present reports: the device's count of presented frames and the time manager's frame.
struct FrameStatistics
{
    uint64_t presentedFrames;
    int32_t engineFrame;
    float deltaTime;
    double realtime;
};

struct DisplayHooks
{
    void (*updateDisplayList)(UIScreen* const* screens, uint32_t count) = nullptr;
    void (*invalidateDisplaySize)(DisplayConnection* display) = nullptr;
    // Above 0: the scale to use instead of the screen's native scale.
    float (*contentScaleForScreen)(UIScreen* screen) = nullptr;
    void (*notifyPresent)(const FrameStatistics& statistics) = nullptr;
    void (*frameResolved)() = nullptr;
};

DisplayHooks& GetDisplayHooks();
