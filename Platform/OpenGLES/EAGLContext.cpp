#include "Platform/OpenGLES/EAGLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <cstring>

#include "Platform/QuartzCore/CALayer.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct NativeDisplay
{
    bool tried = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool windows = false;
};

NativeDisplay s_Native;
thread_local EAGLContext* s_CurrentContext = nullptr;

bool UseX11()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && strcmp(driver, "x11") == 0;
}

EGLDisplay OpenDisplay(EGLenum platform)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(platform, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    if (!eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

NativeDisplay& Native()
{
    if (s_Native.tried)
        return s_Native;
    s_Native.tried = true;
    if (UseX11())
    {
        s_Native.display = OpenDisplay(EGL_PLATFORM_X11_KHR);
        if (s_Native.display != EGL_NO_DISPLAY)
        {
            const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                         EGL_WINDOW_BIT,
                                         EGL_RENDERABLE_TYPE,
                                         EGL_OPENGL_ES3_BIT,
                                         EGL_RED_SIZE,
                                         8,
                                         EGL_GREEN_SIZE,
                                         8,
                                         EGL_BLUE_SIZE,
                                         8,
                                         EGL_NONE};
            EGLint count = 0;
            if (eglChooseConfig(s_Native.display, attributes, &s_Native.config, 1, &count) && count == 1)
                s_Native.windows = true;
            else
                s_Native.config = nullptr;
        }
    }
    if (s_Native.display == EGL_NO_DISPLAY)
        s_Native.display = OpenDisplay(EGL_PLATFORM_SURFACELESS_MESA);
    if (s_Native.display == EGL_NO_DISPLAY)
        ErrorString("EGL could not be started: no GL rendering contexts can be made");
    else
        eglBindAPI(EGL_OPENGL_ES_API);
    return s_Native;
}

// The window surface a layer's frames are shown through; null for an offscreen layer.
EGLSurface LayerSurface(CAEAGLLayer& layer)
{
    if (layer.GetNativeSurface() != nullptr)
        return static_cast<EGLSurface>(layer.GetNativeSurface());
    NativeDisplay& native = Native();
    if (layer.GetWindow() == nullptr || !native.windows)
        return EGL_NO_SURFACE;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(layer.GetWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return EGL_NO_SURFACE;
    EGLNativeWindowType window = static_cast<EGLNativeWindowType>(info.info.x11.window);
    EGLSurface surface = eglCreateWindowSurface(native.display, native.config, window, nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        ErrorString("A window surface for the layer could not be made; its frames are not shown");
        return EGL_NO_SURFACE;
    }
    layer.SetNativeSurface(surface);
    return surface;
}
} // namespace

void* EAGLNativeDisplay()
{
    NativeDisplay& native = Native();
    return native.display == EGL_NO_DISPLAY ? nullptr : native.display;
}

void* EAGLNativeConfig()
{
    return Native().config;
}

EAGLContext* EAGLContext::Create(int32_t api, EAGLContext* shareWith)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    NativeDisplay& native = Native();
    if (native.display == EGL_NO_DISPLAY)
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext share = shareWith != nullptr ? static_cast<EGLContext>(shareWith->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(native.display, native.config, share, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    EAGLContext* result = DAVOR_NEW(EAGLContext, kMemGfxDevice)();
    result->m_API = api;
    result->m_Context = context;
    return result;
}

void EAGLContext::Release(EAGLContext* context)
{
    if (context == nullptr)
        return;
    EGLDisplay display = Native().display;
    if (s_CurrentContext == context)
        SetCurrentContext(nullptr);
    if (context->m_PresentFramebuffer != 0)
    {
        // The present framebuffer belongs to this context: delete it with the context current.
        EAGLContext* previous = s_CurrentContext;
        SetCurrentContext(context);
        glDeleteFramebuffers(1, &context->m_PresentFramebuffer);
        SetCurrentContext(previous);
    }
    eglDestroyContext(display, static_cast<EGLContext>(context->m_Context));
    DAVOR_DELETE(context, kMemGfxDevice);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    EGLDisplay display = Native().display;
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    EGLContext native = context != nullptr ? static_cast<EGLContext>(context->m_Context) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, native))
        return false;
    s_CurrentContext = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return s_CurrentContext;
}

bool EAGLContext::RenderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer)
{
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (target != GL_RENDERBUFFER || bound == 0)
        return false;
    const uint32_t renderbuffer = static_cast<uint32_t>(bound);
    LayerBacking* slot = nullptr;
    for (LayerBacking& backing : m_Backings)
    {
        if (backing.renderbuffer == renderbuffer)
            slot = &backing;
    }
    if (layer == nullptr)
    {
        if (slot != nullptr)
            *slot = LayerBacking{};
        return true;
    }
    if (slot == nullptr)
    {
        for (LayerBacking& backing : m_Backings)
        {
            if (slot == nullptr && backing.renderbuffer == 0)
                slot = &backing;
        }
    }
    if (slot == nullptr)
    {
        ErrorString("Too many layers take renderbuffer storage from one context");
        return false;
    }
    const int32_t width = layer->GetPixelWidth();
    const int32_t height = layer->GetPixelHeight();
    if (width <= 0 || height <= 0)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    *slot = LayerBacking{renderbuffer, layer};
    return true;
}

bool EAGLContext::PresentRenderbuffer(uint32_t target)
{
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (target != GL_RENDERBUFFER || bound == 0)
        return false;
    CAEAGLLayer* layer = nullptr;
    for (const LayerBacking& backing : m_Backings)
    {
        if (backing.renderbuffer == static_cast<uint32_t>(bound))
            layer = backing.layer;
    }
    if (layer == nullptr)
        return false;

    EGLSurface surface = LayerSurface(*layer);
    if (surface == EGL_NO_SURFACE)
    {
        // An offscreen layer: the frame is complete once the GL work is.
        glFlush();
        layer->NotePresented();
        return true;
    }

    // Copy the renderbuffer into the window through the context's own framebuffer, keeping the
    // caller's bindings.
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    EGLDisplay display = Native().display;
    EGLContext context = static_cast<EGLContext>(m_Context);
    eglMakeCurrent(display, surface, surface, context);
    if (m_PresentFramebuffer == 0)
        glGenFramebuffers(1, &m_PresentFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_PresentFramebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(bound));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    EGLint surfaceWidth = 0, surfaceHeight = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth);
    eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight);
    glBlitFramebuffer(0, 0, layer->GetPixelWidth(), layer->GetPixelHeight(), 0, 0, surfaceWidth, surfaceHeight,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    const bool swapped = eglSwapBuffers(display, surface) == EGL_TRUE;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    if (swapped)
        layer->NotePresented();
    return swapped;
}
