// Engine render surfaces over the shell's display buffers: wrapping GL buffers (and Metal textures,
// as records only) as engine surfaces, making a pair the render target, the blit of an offscreen
// colour buffer into a display's own buffer, and the engine options that shape display surfaces.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/RenderSurface.h"

RenderSurfaceBase* WrapGLESRenderBuffer(RenderSurfaceBase* surface, bool colorSurface, uint32_t glTexture,
                                        uint32_t glRenderbuffer, uint32_t internalFormat, const RenderBufferDesc& desc);
RenderSurfaceBase* WrapMetalColorBuffer(RenderSurfaceBase* surface, void* texture, void* resolveTexture,
                                        const RenderBufferDesc& desc, void* owner);
RenderSurfaceBase* WrapMetalDepthBuffer(RenderSurfaceBase* surface, void* depthTexture, void* stencilTexture,
                                        const RenderBufferDesc& desc);
RenderSurfaceBase* CreateEmptyRenderBuffer(RenderSurfaceBase* surface, bool colorSurface, const RenderBufferDesc& desc);
void DestroyEngineRenderBuffer(RenderSurfaceBase* surface);
bool SetEngineRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void BlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destinationColor,
                      RenderSurfaceBase* destinationDepth);
// The texture id the back-buffer blit reads, with the source's size and texel size.
struct BlitTextureRecord
{
    uint32_t textureID;
    uint32_t width;
    uint32_t height;
    float texelWidth;
    float texelHeight;
};
const BlitTextureRecord& GetBlitTextureRecord();

// Options read from the engine's settings.
int32_t GetSurfaceSampleCount();
bool IsLinearColorSpace();
bool IsWideColorSupported();
bool IsColorGamutSupported(int32_t gamut);
bool GetMetalFramebufferOnlySetting();
bool GetMemorylessDepthSetting();
bool GetNoDepthAndStencilSetting();
// The memoryless-depth rule: mode 1 always, 2 while the graphics settings' flag is set, else never;
// and only where memoryless textures are supported.
bool MemorylessDepthForMode(int32_t mode, bool graphicsSettingsFlag, bool memorylessSupported);
// The anti-aliasing value clamped to 1..4 (0 or less: 1).
int32_t ClampSurfaceSampleCount(int32_t antiAliasing);
