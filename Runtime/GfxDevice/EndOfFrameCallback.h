// Work that the graphics layer hands to the engine to run once the current (or the next) frame
// has ended, such as releasing resources the GPU may still be reading. Registered with
// RegisterEndOfFrameCallback (Runtime/Misc/EndOfFrameCallbacks.h).
#pragma once

class EndOfFrameCallback
{
public:
    // Runs once. The callback owns itself: it releases itself here, so the engine never touches
    // it afterwards.
    virtual void Invoke() = 0;

protected:
    EndOfFrameCallback() = default;
    ~EndOfFrameCallback() = default;
    EndOfFrameCallback(const EndOfFrameCallback&) = delete;
    EndOfFrameCallback& operator=(const EndOfFrameCallback&) = delete;
};
