#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

#include <GLES3/gl3.h>

#include "Classes/Davor/RenderingAPI.h"
#include "PlatformDependent/iPhonePlayer/GLESContext.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
BlitTextureRecord s_Blit = {};

// The GL device has no memoryless textures, no wide colour and no sRGB back buffers.
constexpr bool kMemorylessTexturesSupported = false;
constexpr bool kWideColorSupported = false;
constexpr bool kBackBufferBlitNeedsSRGB = true;

// Gives the surface a texture id: the one it has, or a new one when a GL texture is given.
uint32_t SurfaceTextureID(const RenderSurfaceBase* surface, uint32_t glTexture)
{
    if (surface != nullptr && surface->textureID != 0)
        return surface->textureID;
    return glTexture != 0 ? CreateTextureID() : 0;
}
} // namespace

RenderSurfaceBase* WrapGLESRenderBuffer(RenderSurfaceBase* surface, bool colorSurface, uint32_t glTexture,
                                        uint32_t glRenderbuffer, uint32_t internalFormat, const RenderBufferDesc& desc)
{
    const uint32_t textureID = SurfaceTextureID(surface, glTexture);
    return CreateOrUpdateGLESRenderSurface(surface, colorSurface, textureID, glTexture, glRenderbuffer, internalFormat,
                                           desc);
}

RenderSurfaceBase* WrapMetalColorBuffer(RenderSurfaceBase* surface, void* texture, void* resolveTexture,
                                        const RenderBufferDesc& desc, void* owner)
{
    surface = CreateOrUpdateGLESRenderSurface(surface, true, SurfaceTextureID(surface, 1), 0, 0, 0, desc);
    surface->metalTexture = texture;
    surface->resolveTexture = resolveTexture;
    surface->owner = owner;
    return surface;
}

RenderSurfaceBase* WrapMetalDepthBuffer(RenderSurfaceBase* surface, void* depthTexture, void* stencilTexture,
                                        const RenderBufferDesc& desc)
{
    surface = CreateOrUpdateGLESRenderSurface(surface, false, SurfaceTextureID(surface, 1), 0, 0, 0, desc);
    surface->metalTexture = depthTexture;
    surface->stencilTexture = stencilTexture;
    return surface;
}

RenderSurfaceBase* CreateEmptyRenderBuffer(RenderSurfaceBase* surface, bool colorSurface, const RenderBufferDesc& desc)
{
    if (surface == nullptr)
        return CreateOrUpdateGLESRenderSurface(nullptr, colorSurface, 0, 0, 0, kEmptySurfaceFormat, desc);
    // An existing surface stays the same object: it gives back its buffers and takes the new size.
    const bool displayBuffer = surface->isDisplayBuffer;
    ReleaseTextureID(surface->textureID);
    surface->textureID = 0;
    surface->glTexture = 0;
    surface->glRenderbuffer = 0;
    surface->metalTexture = nullptr;
    surface->resolveTexture = nullptr;
    surface->stencilTexture = nullptr;
    surface->owner = nullptr;
    surface->width = static_cast<uint16_t>(desc.width);
    surface->height = static_cast<uint16_t>(desc.height);
    surface->isDisplayBuffer = displayBuffer;
    surface->format = kEmptySurfaceFormat;
    return surface;
}

void DestroyEngineRenderBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (surface->textureID != 0)
        ReleaseTextureID(surface->textureID);
    DestroyRenderSurface(surface);
}

bool SetEngineRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    return SetRenderTargets(color, depth);
}

const BlitTextureRecord& GetBlitTextureRecord()
{
    return s_Blit;
}

void BlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                      RenderSurfaceBase* destinationDepth)
{
    if (source == nullptr || destinationColor == nullptr)
        return;
    if (s_Blit.textureID == 0)
        s_Blit.textureID = CreateTextureID();
    s_Blit.width = source->width;
    s_Blit.height = source->height;
    s_Blit.texelWidth = source->width != 0 ? 1.0f / source->width : 0.0f;
    s_Blit.texelHeight = source->height != 0 ? 1.0f / source->height : 0.0f;
    if (DavorSelectedRenderingAPI() == apiMetal)
        return; // no Metal device here to run the blit pass
    SetTextureIDResource(s_Blit.textureID, source->glTexture);

    if (!SetRenderTargets(destinationColor, destinationDepth))
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const GLESBlitResources& blit = GLESBlitResourcesFor(IsLinearColorSpace() && kBackBufferBlitNeedsSRGB);
    GLint previousProgram = 0, previousBuffer = 0, previousTexture = 0, previousUnit = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(blit.program);
    glBindTexture(GL_TEXTURE_2D, GetTextureIDResource(s_Blit.textureID));
    glUniform1i(blit.textureUniform, 0);
    glBindBuffer(GL_ARRAY_BUFFER, blit.vertexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);

    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glActiveTexture(static_cast<GLenum>(previousUnit));
    glUseProgram(static_cast<GLuint>(previousProgram));
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (blend)
        glEnable(GL_BLEND);
}

int32_t ClampSurfaceSampleCount(int32_t antiAliasing)
{
    if (antiAliasing <= 0)
        return 1;
    return antiAliasing > 4 ? 4 : antiAliasing;
}

int32_t GetSurfaceSampleCount()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t value = quality != nullptr && !quality->GetLevels().empty() ? quality->GetCurrent().antiAliasing : 1;
    return ClampSurfaceSampleCount(value);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool IsWideColorSupported()
{
    // The display's wide-gamut answer only matters where the device has wide colour.
    return kWideColorSupported;
}

bool IsColorGamutSupported(int32_t gamut)
{
    if (gamut == 0)
        return true;
    return gamut == 3 && IsWideColorSupported();
}

bool GetMetalFramebufferOnlySetting()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetData().metalFramebufferOnly;
}

bool MemorylessDepthForMode(int32_t mode, bool graphicsSettingsFlag, bool memorylessSupported)
{
    const bool wanted = mode == 1 || (mode == 2 && graphicsSettingsFlag);
    return wanted && memorylessSupported;
}

bool GetMemorylessDepthSetting()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    // No graphics-settings memoryless flag is ever raised on this system's devices.
    return MemorylessDepthForMode(settings->GetData().framebufferDepthMemorylessMode, false,
                                  kMemorylessTexturesSupported);
}

bool GetNoDepthAndStencilSetting()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetData().disableDepthAndStencilBuffers;
}
