// Touches and hardware keys read from a text file, for headless runs: each line is one touch, mouse
// or key event, and "frame" lines end a frame. The runner feeds the engine's touch table and the
// hardware keyboard exactly as the live event source does. The format is in this folder's README.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/UIKit/UIKitTouch.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class TouchInput;
class HardwareKeyboard;

class InputScript
{
public:
    // Parses the whole script; false (with the line's error logged) when a line is not understood.
    bool Load(const char* text);
    // Runs the commands up to and including the next "frame" line (or the end). False once the
    // script has nothing left to run.
    bool RunFrame(TouchInput& touches, HardwareKeyboard& keyboard);
    // The script's clock in seconds: advanced by "wait" lines; touch timestamps and key times use it.
    double GetTime() const { return s_Time; }
    static double Clock() { return s_Time; }

private:
    enum Kind : int32_t
    {
        kTouch,
        kKey,
        kWait,
        kFrame,
    };
    struct Command
    {
        Kind kind;
        uint64_t identity;
        int32_t phase;
        float x, y;
        int32_t taps;
        int32_t type;
        double seconds;
        int64_t flags;
        core::string key;
    };

    void RunTouch(const Command& c, TouchInput& touches);

    dynamic_array<Command> m_Commands;
    size_t m_Next = 0;
    struct Live
    {
        uint64_t identity;
        Vector2f location;
    };
    dynamic_array<Live> m_Live;
    static inline double s_Time = 0.0;
};

// The mouse as one finger: its identity in touch records.
constexpr uint64_t kMouseTouchIdentity = 0xFFFFFFFFFFFFFFFFull;
