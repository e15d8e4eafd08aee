// The rendering API chosen once at launch and the objects kept from choosing it: the GL context
// made while probing (the master context of the GL device) and the Metal device (never on this
// system). The application controller sets them when it selects the API.
#pragma once

#include <cstdint>

class EAGLContext;

enum DavorRenderingAPI : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

int32_t DavorSelectedRenderingAPI();
void ShellSetSelectedRenderingAPI(int32_t api);

EAGLContext* ShellGLESContext();
// Keeps context as the probing context; the one kept before is released.
void ShellSetGLESContext(EAGLContext* context);

void* ShellMetalDevice();
void ShellSetMetalDevice(void* device);

// Stops the process after printing the failed condition.
[[noreturn]] void ShellSurfaceFatal(const char* condition);
