// The loading context of the calling thread: two pointers that object awakening after a load
// stores and reads while script hosts are awoken. Each thread has its own; both start null.
#pragma once

struct ScriptLoadingContext
{
    void* first = nullptr;
    void* second = nullptr;
};

void SetScriptLoadingContext(void* first, void* second);
ScriptLoadingContext GetScriptLoadingContext();
