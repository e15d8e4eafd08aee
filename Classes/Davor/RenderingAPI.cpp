#include "Classes/Davor/RenderingAPI.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/OpenGLES/EAGLContext.h"

namespace
{
int32_t s_SelectedAPI = apiNone;
EAGLContext* s_GLESContext = nullptr;
void* s_MetalDevice = nullptr;
} // namespace

int32_t DavorSelectedRenderingAPI()
{
    return s_SelectedAPI;
}

void ShellSetSelectedRenderingAPI(int32_t api)
{
    s_SelectedAPI = api;
}

EAGLContext* ShellGLESContext()
{
    return s_GLESContext;
}

void ShellSetGLESContext(EAGLContext* context)
{
    if (s_GLESContext == context)
        return;
    EAGLContext* previous = s_GLESContext;
    s_GLESContext = context;
    EAGLContext::Release(previous);
}

void* ShellMetalDevice()
{
    return s_MetalDevice;
}

void ShellSetMetalDevice(void* device)
{
    s_MetalDevice = device;
}

void ShellSurfaceFatal(const char* condition)
{
    fprintf(stderr, "%s\n", condition);
    fflush(stderr);
    abort();
}
