// The platform side of the GL device: it hands the device the master context the shell made, the
// main display's surface context, context ownership for a thread, the present, and the blit
// program that copies an engine colour buffer into a display's own buffer.
#pragma once

#include <cstdint>

class EAGLContext;

// The blit program, its two shaders, the vertex buffer and vertex array, the texture uniform and
// the variant (1 with sRGB conversion); all zero until first use.
struct GLESBlitResources
{
    uint32_t program;
    uint32_t vertexShader;
    uint32_t fragmentShader;
    uint32_t vertexBuffer;
    uint32_t vertexArray;
    int32_t textureUniform;
    uint32_t srgb;
};

bool GLESCreateMasterContext();
bool GLESMakeCurrent();
void GLESClearCurrent();
EAGLContext* GLESCurrentContext();
bool GLESIsValidState();
// Sets lost to false; always answers true.
bool GLESHandleInvalidState(bool* lost);
void GLESPresent();
void GLESReleaseBlitResources();
const GLESBlitResources& GLESBlitResourcesFor(bool srgb);
EAGLContext* GLESGetMasterContext();
EAGLContext* GLESGetSurfaceContext();
// target 0 draw framebuffer, 1 read framebuffer.
void GLESBindFramebuffer(int32_t target, uint32_t framebuffer);
void GLESSetCachedContext(EAGLContext* context);
EAGLContext* GLESGetCachedContext();
void GLESForgetTexture(uint32_t texture);
struct RenderSurfaceBase;
void GLESRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// Whether the current context's extension list holds the name.
bool GLESHasExtension(const char* name);
// Forgets the context state (for a new start, e.g. between tests).
void GLESResetContextState();
