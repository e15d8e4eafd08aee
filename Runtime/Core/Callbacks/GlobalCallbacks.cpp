#include "Runtime/Core/Callbacks/GlobalCallbacks.h"

// Constant-initialised (every list empty) before any static initialiser can register.
struct GlobalCallbacksStorage
{
    GlobalCallbacks callbacks;
};

namespace
{
constinit GlobalCallbacksStorage s_GlobalCallbacks;
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks.callbacks;
}
