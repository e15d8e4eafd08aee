#include "PlatformDependent/iPhonePlayer/GLESContext.h"

#include <GLES3/gl3.h>
#include <cstring>

#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/GlesHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
EAGLContext* s_MasterContext = nullptr;
EAGLContext* s_SurfaceContext = nullptr;
EAGLContext* s_CachedContext = nullptr;
GLESBlitResources s_Blit = {};
uint64_t s_PresentedFrames = 0;

// The surface context, asked for twice when the first answer is null.
EAGLContext* FetchSurfaceContext()
{
    if (s_SurfaceContext == nullptr)
        s_SurfaceContext = ShellMainDisplayGLESContext();
    if (s_SurfaceContext == nullptr)
        s_SurfaceContext = ShellMainDisplayGLESContext();
    return s_SurfaceContext;
}

const char kBlitVertexShader[] =
    "#version 100\n"
    "attribute vec2 a_Position;\n"
    "varying vec2 v_UV;\n"
    "void main() { v_UV = a_Position * 0.5 + 0.5; gl_Position = vec4(a_Position, 0.0, 1.0); }\n";

const char kBlitFragmentShader[] = "#version 100\n"
                                   "precision mediump float;\n"
                                   "uniform sampler2D u_Texture;\n"
                                   "varying vec2 v_UV;\n"
                                   "void main() { gl_FragColor = texture2D(u_Texture, v_UV); }\n";

// Linear colour into sRGB on the way out, for a linear colour space blitting into an 8-bit buffer.
const char kBlitSRGBFragmentShader[] =
    "#version 100\n"
    "precision mediump float;\n"
    "uniform sampler2D u_Texture;\n"
    "varying vec2 v_UV;\n"
    "vec3 ToSRGB(vec3 c) {\n"
    "  vec3 low = c * 12.92;\n"
    "  vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;\n"
    "  return mix(low, high, step(vec3(0.0031308), c));\n"
    "}\n"
    "void main() { vec4 c = texture2D(u_Texture, v_UV); gl_FragColor = vec4(ToSRGB(c.rgb), c.a); }\n";

GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}
} // namespace

bool GLESCreateMasterContext()
{
    s_MasterContext = ShellGLESContext();
    ShellInitMainDisplayRendering();
    FetchSurfaceContext();
    EAGLContext::SetCurrentContext(s_SurfaceContext);
    GLESSetCachedContext(s_SurfaceContext);
    s_Blit = {};
    return s_MasterContext != nullptr;
}

bool GLESMakeCurrent()
{
    EAGLContext::SetCurrentContext(FetchSurfaceContext());
    return true;
}

void GLESClearCurrent()
{
    EAGLContext::SetCurrentContext(nullptr);
}

EAGLContext* GLESCurrentContext()
{
    return EAGLContext::CurrentContext();
}

bool GLESIsValidState()
{
    return true;
}

bool GLESHandleInvalidState(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

void GLESPresent()
{
    FrameStatistics statistics = {};
    statistics.presentedFrames = ++s_PresentedFrames;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        statistics.engineFrame = time->GetFrameCount();
        statistics.deltaTime = time->GetDeltaTime();
        statistics.realtime = time->GetRealtime();
    }
    if (GetDisplayHooks().notifyPresent != nullptr)
        GetDisplayHooks().notifyPresent(statistics);
}

void GLESReleaseBlitResources()
{
    if (s_Blit.program != 0)
        glDeleteProgram(s_Blit.program);
    if (s_Blit.vertexShader != 0)
        glDeleteShader(s_Blit.vertexShader);
    if (s_Blit.fragmentShader != 0)
        glDeleteShader(s_Blit.fragmentShader);
    if (s_Blit.vertexBuffer != 0)
        glDeleteBuffers(1, &s_Blit.vertexBuffer);
    s_Blit = {};
}

const GLESBlitResources& GLESBlitResourcesFor(bool srgb)
{
    if (s_Blit.program != 0 && s_Blit.srgb == (srgb ? 1u : 0u))
        return s_Blit;
    GLESReleaseBlitResources();
    s_Blit.srgb = srgb ? 1 : 0;
    s_Blit.vertexShader = CompileShader(GL_VERTEX_SHADER, kBlitVertexShader);
    s_Blit.fragmentShader = CompileShader(GL_FRAGMENT_SHADER, srgb ? kBlitSRGBFragmentShader : kBlitFragmentShader);
    s_Blit.program = glCreateProgram();
    glAttachShader(s_Blit.program, s_Blit.vertexShader);
    glAttachShader(s_Blit.program, s_Blit.fragmentShader);
    glBindAttribLocation(s_Blit.program, 0, "a_Position");
    glLinkProgram(s_Blit.program);
    s_Blit.textureUniform = glGetUniformLocation(s_Blit.program, "u_Texture");
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glGenBuffers(1, &s_Blit.vertexBuffer);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s_Blit.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return s_Blit;
}

EAGLContext* GLESGetMasterContext()
{
    return s_MasterContext;
}

EAGLContext* GLESGetSurfaceContext()
{
    return s_SurfaceContext;
}

void GLESBindFramebuffer(int32_t target, uint32_t framebuffer)
{
    // Separate draw and read bindings exist above API 2 and with the multisample extension.
    EAGLContext* context = EAGLContext::CurrentContext();
    const bool separate = (context != nullptr && context->GetAPI() > 2) || GetGLESSurfaceFeatures().msaaSupported;
    GLenum glTarget = GL_FRAMEBUFFER;
    if (separate)
        glTarget = target == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    glBindFramebuffer(glTarget, framebuffer);
}

void GLESSetCachedContext(EAGLContext* context)
{
    s_CachedContext = context;
}

EAGLContext* GLESGetCachedContext()
{
    return s_CachedContext;
}

void GLESForgetTexture(uint32_t texture)
{
    if (texture == 0 || EAGLContext::CurrentContext() == nullptr)
        return;
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (static_cast<uint32_t>(bound) == texture)
            glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

void GLESRegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    RegisterSurfaceFramebuffer(color, depth, framebuffer);
}

bool GLESHasExtension(const char* name)
{
    if (name == nullptr || EAGLContext::CurrentContext() == nullptr)
        return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* at = strstr(extensions, name); at != nullptr; at = strstr(at + 1, name))
    {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

void GLESResetContextState()
{
    s_MasterContext = nullptr;
    s_SurfaceContext = nullptr;
    s_CachedContext = nullptr;
    s_Blit = {};
}
