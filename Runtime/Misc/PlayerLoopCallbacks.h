// The engine core's own player-loop steps (RegisterCorePlayerLoopCallbacks), the per-frame
// flags they read, and the hook variables through which modules attach to core steps.
#pragma once

#include <cstdint>

struct Rectf;

// Set by the shell's frame at the start of every frame to the inverse of its batch-mode flag.
extern bool IsNotBatchModeFrame;
// From the "batchmode" start-up option, then overwritten by the shell's frame.
extern bool IsBatchMode;
// A frame was rendered and not presented yet.
extern bool gPresentPending;
// Cleared by "PostLateUpdate/PresentAfterDraw" after its decision; never set again.
extern bool gPresentRequested;

// Each hook is called only when not null; modules fill theirs when they register.
struct PlayerLoopHooks
{
    // UI canvas module: around "PostLateUpdate/PlayerUpdateCanvases".
    void (*beforeCanvases)();
    void (*afterCanvases)();
    // UI canvas module: around "PostLateUpdate/PlayerEmitCanvasGeometry".
    void (*beforeCanvasGeometry)();
    void (*afterCanvasGeometry)();
    // UI canvas module: once per active display while a frame renders.
    void (*renderDisplay)(int32_t displayIndex);
    // Immediate-mode GUI module: may replace the rectangle the screen GUI of a display uses.
    void (*adjustGUIRect)(int32_t displayIndex, Rectf& rect);
    // "PostLateUpdate/PlayerSendFrameStarted" calls these in this order.
    void (*frameStarted1)();
    void (*frameStarted2)();
    void (*input)();
    void (*beforeRender)();
    // "PostLateUpdate/PlayerSendFrameComplete".
    void (*frameComplete)();
    // "PostLateUpdate/PlayerSendFramePostPresent".
    void (*postPresent)();
    // Text rendering module: "EarlyUpdate/PlayerCleanupCachedData".
    void (*cleanupCachedData)();
    // Called with true before and false after each presentation.
    void (*present)(bool beforePresent);
};
extern PlayerLoopHooks gPlayerLoopHooks;

// Stores the core's step functions into their callback variables. Steps whose owning system is
// not part of this build stay empty.
void RegisterCorePlayerLoopCallbacks();
