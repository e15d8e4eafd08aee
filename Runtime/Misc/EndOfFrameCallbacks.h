// End-of-frame callbacks: objects that must run, and be released, once the current or the next
// frame has ended. Any thread may register; the main thread triggers them from the player
// loop's "PostLateUpdate/TriggerEndOfFrameCallbacks".
#pragma once

class EndOfFrameCallback;

// Queues the callback for the end of the current frame, or of the following one when
// nextFrame is set. A null callback is ignored.
void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);
// Runs (and drops) every callback of the current frame's queue in registration order, then
// makes the other queue current. Main thread only.
void TriggerEndOfFrameCallbacks();
