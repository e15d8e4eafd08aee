#include "Classes/Davor/GlesHelper.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include "Classes/Davor/CVTextureCache.h"
#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"
#include "PlatformDependent/iPhonePlayer/GLESContext.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GLESSurfaceFeatures s_Features = {false, false, false};

using DiscardFunction = void (*)(GLenum target, GLsizei count, const GLenum* attachments);
using MultisampleStorageFunction = void (*)(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                            GLsizei height);
using ResolveFunction = void (*)();

int32_t ContextAPI(const DavorDisplaySurfaceGLES* surface)
{
    return surface->eaglContext != nullptr ? surface->eaglContext->GetAPI() : surface->api;
}

// The discard of the older API's extension, or the core invalidate above API 2.
void DiscardAttachments(int32_t api, GLenum target, GLsizei count, const GLenum* attachments)
{
    if (api > 2)
    {
        glInvalidateFramebuffer(target, count, attachments);
        return;
    }
    static auto discard = reinterpret_cast<DiscardFunction>(eglGetProcAddress("glDiscardFramebufferEXT"));
    if (discard != nullptr)
        discard(target, count, attachments);
}

bool AllocateMultisampleStorage(int32_t api, GLsizei samples, GLenum format, GLsizei width, GLsizei height)
{
    switch (ChooseMultisampleStorage(api, s_Features.msaaSupported))
    {
    case kMultisampleStorageCore:
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        return true;
    case kMultisampleStorageExtension:
    {
        static auto storage =
            reinterpret_cast<MultisampleStorageFunction>(eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
        if (storage == nullptr)
            return false;
        storage(GL_RENDERBUFFER, samples, format, width, height);
        return true;
    }
    default:
        return false;
    }
}

void ResolveMultisample(int32_t api, uint32_t width, uint32_t height)
{
    if (api > 2)
    {
        glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0, static_cast<GLint>(width),
                          static_cast<GLint>(height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        return;
    }
    static auto resolve = reinterpret_cast<ResolveFunction>(eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
    if (resolve != nullptr)
        resolve();
}

void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        glDeleteRenderbuffers(1, &name);
    name = 0;
}

bool MsaaActive(const DavorDisplaySurfaceGLES* surface)
{
    return s_Features.msaaSupported && surface->sampleCount > 1;
}
} // namespace

const GLESSurfaceFeatures& GetGLESSurfaceFeatures()
{
    return s_Features;
}

void SetGLESSurfaceFeatures(const GLESSurfaceFeatures& features)
{
    s_Features = features;
}

void InitRenderingGLES()
{
    const int32_t api = DavorSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        ShellSurfaceFatal("api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == apiOpenGLES3)
    {
        s_Features = {true, true, true};
        return;
    }
    GLContextScope scope(ShellMainDisplayGLESContext());
    s_Features.discardSupported = GLESHasExtension("GL_EXT_discard_framebuffer");
    s_Features.msaaSupported = GLESHasExtension("GL_APPLE_framebuffer_multisample");
    s_Features.packedDepthStencilSupported = GLESHasExtension("GL_OES_packed_depth_stencil");
}

MultisampleStorage ChooseMultisampleStorage(int32_t contextAPI, bool msaaSupported)
{
    if (contextAPI > 2)
        return kMultisampleStorageCore;
    // The extension's call exists exactly when the multisample extension does.
    return msaaSupported ? kMultisampleStorageExtension : kMultisampleStorageNone;
}

GLContextScope::GLContextScope(EAGLContext* context)
{
    Enter(context);
}

GLContextScope::GLContextScope(const DavorDisplaySurfaceBase* surface)
{
    if (surface == nullptr || surface->api == apiMetal)
        return;
    Enter(static_cast<const DavorDisplaySurfaceGLES*>(surface)->eaglContext);
}

void GLContextScope::Enter(EAGLContext* context)
{
    m_Active = true;
    m_Previous = EAGLContext::CurrentContext();
    m_Context = context;
    if (m_Context != m_Previous)
    {
        EAGLContext::SetCurrentContext(m_Context);
        GLESSetCachedContext(m_Context);
    }
}

GLContextScope::~GLContextScope()
{
    if (m_Active && m_Context != m_Previous)
    {
        EAGLContext::SetCurrentContext(m_Previous);
        GLESSetCachedContext(m_Previous);
    }
}

void CreateSystemBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    DestroySystemBuffersGLES(surface);

    surface->eaglLayer->opaque = true;
    surface->eaglLayer->retainedBacking = false;
    surface->eaglLayer->colorFormat = "EAGLColorFormatRGBA8";
    surface->colorInternalFormat = kGLColorInternalFormat;

    glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    if (!surface->eaglContext->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface->eaglLayer))
        ErrorString("The display layer could not give the colour renderbuffer storage");

    glGenFramebuffers(1, &surface->systemFramebuffer);
    GLESBindFramebuffer(0, surface->systemFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
}

void DestroySystemBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLESBindFramebuffer(0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        surface->eaglContext->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(surface->systemColorRenderbuffer);
    }
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 && surface->depthRenderbuffer != 0)
        DeleteRenderbuffer(surface->depthRenderbuffer);
    DeleteFramebuffer(surface->systemFramebuffer);
}

void CreateTargetBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    DestroyTargetBuffersGLES(surface);
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);

    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useVideoTextureCache)
    {
        if (surface->useVideoTextureCache)
        {
            surface->videoTextureCache = CreateVideoTextureCache();
            if (surface->videoTextureCache != nullptr)
            {
                surface->videoTextureCacheTexture =
                    CreatePixelBufferTexture(surface->videoTextureCache, surface->targetWidth, surface->targetHeight,
                                             &surface->videoPixelBuffer);
                surface->targetColorTexture = GetGLTextureFromCVTextureCache(surface->videoTextureCacheTexture);
            }
        }
        const bool cacheBacked = surface->targetColorTexture != 0;
        if (!cacheBacked)
            glGenTextures(1, &surface->targetColorTexture);
        GLint previousTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (!cacheBacked)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

        glGenFramebuffers(1, &surface->targetFramebuffer);
        GLESBindFramebuffer(0, surface->targetFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    }

    if (MsaaActive(surface))
    {
        glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        glGenFramebuffers(1, &surface->msaaFramebuffer);
        GLESBindFramebuffer(0, surface->msaaFramebuffer);
        AllocateMultisampleStorage(ContextAPI(surface), surface->sampleCount, surface->colorInternalFormat, width,
                                   height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  surface->msaaColorRenderbuffer);
    }
}

void DestroyTargetBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    if (surface->targetColorTexture != 0 && surface->videoTextureCacheTexture == nullptr)
    {
        glDeleteTextures(1, &surface->targetColorTexture);
        GLESForgetTexture(surface->targetColorTexture);
    }
    surface->targetColorTexture = 0;
    GLESBindFramebuffer(0, 0);
    GLESBindFramebuffer(1, 0);
    ReleaseVideoTexture(surface->videoTextureCacheTexture);
    ReleaseVideoPixelBuffer(surface->videoPixelBuffer);
    ReleaseVideoTextureCache(surface->videoTextureCache);
    surface->videoTextureCacheTexture = nullptr;
    surface->videoPixelBuffer = nullptr;
    surface->videoTextureCache = nullptr;
    DeleteFramebuffer(surface->targetFramebuffer);
    DeleteRenderbuffer(surface->msaaColorRenderbuffer);
    DeleteFramebuffer(surface->msaaFramebuffer);
}

void CreateDepthBufferGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    DestroyDepthBufferGLES(surface);
    if (surface->noDepthAndStencil)
        return;
    const bool packed = s_Features.packedDepthStencilSupported;
    surface->depthInternalFormat = packed ? kGLDepthStencilInternalFormat : kGLDepthInternalFormat;
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);

    glGenRenderbuffers(1, &surface->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    if (!MsaaActive(surface))
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthInternalFormat, width, height);
    else
        AllocateMultisampleStorage(ContextAPI(surface), surface->sampleCount, surface->depthInternalFormat, width,
                                   height);

    const uint32_t framebuffer = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer;
    GLESBindFramebuffer(0, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    if (packed)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
}

void DestroyDepthBufferGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    DeleteRenderbuffer(surface->depthRenderbuffer);
}

void CreateEngineBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    const RenderBufferDesc targetDesc = TargetRenderBufferDesc(*surface);
    const RenderBufferDesc systemDesc = SystemRenderBufferDesc(*surface);

    uint32_t framebuffer = surface->systemFramebuffer;
    uint32_t colorTexture = 0;
    uint32_t colorRenderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        colorRenderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        colorTexture = surface->targetColorTexture;
        colorRenderbuffer = 0;
    }

    surface->engineColorBuffer = WrapGLESRenderBuffer(surface->engineColorBuffer, true, colorTexture, colorRenderbuffer,
                                                      surface->colorInternalFormat, targetDesc);
    if (surface->depthRenderbuffer != 0)
        surface->engineDepthBuffer = WrapGLESRenderBuffer(
            surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer, surface->depthInternalFormat, targetDesc);
    else
        surface->engineDepthBuffer = CreateEmptyRenderBuffer(surface->engineDepthBuffer, false, targetDesc);
    GLESRegisterFramebuffer(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);

    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer =
            WrapGLESRenderBuffer(surface->systemColorBuffer, true, 0, surface->systemColorRenderbuffer,
                                 surface->colorInternalFormat, systemDesc);
        surface->systemDepthBuffer = CreateEmptyRenderBuffer(surface->systemDepthBuffer, false, systemDesc);
        GLESRegisterFramebuffer(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    }
    else
    {
        DestroyEngineRenderBuffer(surface->systemColorBuffer);
        DestroyEngineRenderBuffer(surface->systemDepthBuffer);
        surface->systemColorBuffer = nullptr;
        surface->systemDepthBuffer = nullptr;
    }

    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
    {
        surface->targetResolveBuffer =
            WrapGLESRenderBuffer(surface->targetResolveBuffer, true, surface->targetColorTexture, 0,
                                 surface->colorInternalFormat, targetDesc);
    }
    else
    {
        DestroyEngineRenderBuffer(surface->targetResolveBuffer);
        surface->targetResolveBuffer = nullptr;
    }
}

void DestroyEngineBuffersGLES(DavorDisplaySurfaceGLES* surface)
{
    GLContextScope scope(surface);
    RenderSurfaceBase** buffers[] = {&surface->engineColorBuffer, &surface->systemColorBuffer,
                                     &surface->engineDepthBuffer, &surface->systemDepthBuffer,
                                     &surface->targetResolveBuffer};
    for (RenderSurfaceBase** buffer : buffers)
    {
        DestroyEngineRenderBuffer(*buffer);
        *buffer = nullptr;
    }
}

void PreparePresentGLES(DavorDisplaySurfaceGLES* surface)
{
    const int32_t api = ContextAPI(surface);
    {
        GLContextScope scope(surface);
        if (MsaaActive(surface) && surface->msaaFramebuffer != 0)
        {
            GLESBindFramebuffer(1, surface->msaaFramebuffer);
            GLESBindFramebuffer(0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer);
            const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            if (api > 2 || s_Features.discardSupported)
                DiscardAttachments(api, GL_READ_FRAMEBUFFER, 2, depthStencil);
            ResolveMultisample(api, surface->targetWidth, surface->targetHeight);
        }
        CaptureScreenshotImplementation* capture = GetCaptureScreenshotImplementation();
        if (surface->screenshotAllowed && capture != nullptr && capture->IsCapturePending())
        {
            GLESBindFramebuffer(1, surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer);
            capture->CaptureFromReadFramebuffer(static_cast<int32_t>(surface->targetWidth),
                                                static_cast<int32_t>(surface->targetHeight));
        }
    }

    if (GetDisplayHooks().frameResolved != nullptr)
        GetDisplayHooks().frameResolved();

    if (surface->targetColorTexture != 0)
    {
        GLContextScope scope(ShellMainDisplayGLESContext());
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
            ShellSurfaceFatal("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        RenderSurfaceBase* source =
            surface->targetResolveBuffer != nullptr ? surface->targetResolveBuffer : surface->engineColorBuffer;
        BlitToBackBuffer(source, surface->systemColorBuffer, surface->systemDepthBuffer);
    }

    if (s_Features.discardSupported)
    {
        GLContextScope scope(surface);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            GLESBindFramebuffer(1, surface->msaaFramebuffer);
            DiscardAttachments(api, GL_READ_FRAMEBUFFER, 3, all);
        }
        if (surface->targetFramebuffer != 0)
        {
            GLESBindFramebuffer(0, surface->targetFramebuffer);
            DiscardAttachments(api, GL_DRAW_FRAMEBUFFER, 3, all);
        }
        GLESBindFramebuffer(0, surface->systemFramebuffer);
        DiscardAttachments(api, GL_DRAW_FRAMEBUFFER, 2, all + 1);
    }
}

void PresentGLES(DavorDisplaySurfaceGLES* surface)
{
    if (surface->eaglContext == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    GLContextScope scope(surface);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->eaglContext->PresentRenderbuffer(GL_RENDERBUFFER);
}

void StartFrameRenderingGLES(DavorDisplaySurfaceGLES*)
{
}

void EndFrameRenderingGLES(DavorDisplaySurfaceGLES*)
{
}
