#include "Classes/Davor/MetalHelper.h"

#include "Classes/Davor/DisplayHooks.h"
#include "Platform/QuartzCore/CALayer.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

namespace
{
bool s_MsaaSupported = false;

void Release(void*& object)
{
    MTLReleaseObject(object);
    object = nullptr;
}
} // namespace

void InitRenderingMTL()
{
    s_MsaaSupported = true;
}

bool GetMsaaSupportedMTL()
{
    return s_MsaaSupported;
}

uint32_t SurfaceColorFormatMTL(const DavorDisplaySurfaceMTL* surface)
{
    if (surface->wideColorOutput && IsWideColorSupported())
        return surface->srgbOutput ? MTLPixelFormatBGR10_XR_sRGB : MTLPixelFormatBGR10_XR;
    return surface->srgbOutput ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

uint32_t SurfaceSampleCountMTL(const DavorDisplaySurfaceMTL* surface)
{
    const uint32_t samples = static_cast<uint32_t>(surface->sampleCount);
    return MTLDeviceSupportsTextureSampleCount(surface->metalDevice, samples) ? samples : 4;
}

MTLTextureDescriptor ProxyTextureDescriptorMTL(const DavorDisplaySurfaceMTL* surface)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = SurfaceColorFormatMTL(surface);
    descriptor.width = surface->systemWidth;
    descriptor.height = surface->systemHeight;
    descriptor.usage = MTLTextureUsageShaderReadRenderTarget;
    return descriptor;
}

MTLTextureDescriptor TargetColorDescriptorMTL(const DavorDisplaySurfaceMTL* surface)
{
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureType2D;
    descriptor.pixelFormat = SurfaceColorFormatMTL(surface);
    descriptor.width = surface->targetWidth;
    descriptor.height = surface->targetHeight;
    descriptor.usage = MTLTextureUsageShaderReadRenderTarget;
    return descriptor;
}

MTLTextureDescriptor TargetMsaaDescriptorMTL(const DavorDisplaySurfaceMTL* surface)
{
    MTLTextureDescriptor descriptor = TargetColorDescriptorMTL(surface);
    descriptor.textureType = MTLTextureType2DMultisample;
    descriptor.sampleCount = SurfaceSampleCountMTL(surface);
    return descriptor;
}

MTLTextureDescriptor DepthDescriptorMTL(const DavorDisplaySurfaceMTL* surface)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = MTLPixelFormatDepth32Float;
    descriptor.width = surface->targetWidth;
    descriptor.height = surface->targetHeight;
    descriptor.usage = MTLTextureUsageShaderReadRenderTarget;
    if (surface->depthMemoryless)
        descriptor.storageMode = MTLStorageModeMemoryless;
    if (surface->sampleCount > 1)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = SurfaceSampleCountMTL(surface);
    }
    return descriptor;
}

MTLTextureDescriptor StencilDescriptorMTL(const DavorDisplaySurfaceMTL* surface)
{
    MTLTextureDescriptor descriptor = DepthDescriptorMTL(surface);
    descriptor.pixelFormat = MTLPixelFormatStencil8;
    descriptor.storageMode = MTLStorageModePrivate;
    return descriptor;
}

void CreateSystemBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    const uint32_t format = SurfaceColorFormatMTL(surface);
    if (surface->metalLayer != nullptr)
    {
        surface->metalLayer->presentsWithTransaction = false;
        surface->metalLayer->drawsAsynchronously = true;
        surface->metalLayer->device = surface->metalDevice;
        surface->metalLayer->pixelFormat = format;
        surface->metalLayer->framebufferOnly = surface->layerFramebufferOnly != 0;
    }
    surface->colorPixelFormat = format;
    const MTLTextureDescriptor descriptor = ProxyTextureDescriptorMTL(surface);
    for (void*& proxy : surface->proxyTextures)
    {
        MTLReleaseObject(proxy);
        proxy = MTLDeviceNewTexture(surface->metalDevice, descriptor);
    }
}

void DestroySystemBuffersMTL(DavorDisplaySurfaceMTL*)
{
}

void CreateTargetBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    DestroyTargetBuffersMTL(surface);
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useVideoTextureCache)
        surface->targetColorTexture = MTLDeviceNewTexture(surface->metalDevice, TargetColorDescriptorMTL(surface));
    if (surface->sampleCount > 1)
    {
        const MTLTextureDescriptor msaa = TargetMsaaDescriptorMTL(surface);
        surface->targetMsaaTexture = MTLDeviceNewTexture(surface->metalDevice, msaa);
        if (surface->targetColorTexture == nullptr)
        {
            MTLTextureDescriptor resolve = msaa;
            resolve.textureType = MTLTextureType2D;
            resolve.sampleCount = 1;
            surface->targetColorTexture = MTLDeviceNewTexture(surface->metalDevice, resolve);
        }
    }
}

void DestroyTargetBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    Release(surface->targetColorTexture);
    Release(surface->targetMsaaTexture);
    Release(surface->videoTextureCacheTexture);
    Release(surface->videoPixelBuffer);
    Release(surface->videoTextureCache);
}

void CreateDepthBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    DestroyDepthBuffersMTL(surface);
    if (surface->noDepthAndStencil)
        return;
    surface->depthTexture = MTLDeviceNewTexture(surface->metalDevice, DepthDescriptorMTL(surface));
    surface->stencilTexture = MTLDeviceNewTexture(surface->metalDevice, StencilDescriptorMTL(surface));
}

void DestroyDepthBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    Release(surface->depthTexture);
    Release(surface->stencilTexture);
}

void CreateEngineBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    const RenderBufferDesc targetDesc = TargetRenderBufferDesc(*surface);
    const RenderBufferDesc systemDesc = SystemRenderBufferDesc(*surface);
    surface->systemColorTexture = surface->proxyTextures[0];
    if (surface->targetMsaaTexture != nullptr)
        surface->engineColorBuffer = WrapMetalColorBuffer(surface->engineColorBuffer, surface->targetMsaaTexture,
                                                          surface->targetColorTexture, targetDesc, nullptr);
    else if (surface->targetColorTexture != nullptr)
        surface->engineColorBuffer =
            WrapMetalColorBuffer(surface->engineColorBuffer, surface->targetColorTexture, nullptr, targetDesc, nullptr);
    else
        surface->engineColorBuffer =
            WrapMetalColorBuffer(surface->engineColorBuffer, surface->systemColorTexture, nullptr, targetDesc, surface);
    if (surface->depthTexture != nullptr)
        surface->engineDepthBuffer = WrapMetalDepthBuffer(surface->engineDepthBuffer, surface->depthTexture,
                                                          surface->stencilTexture, targetDesc);
    else
        surface->engineDepthBuffer = CreateEmptyRenderBuffer(surface->engineDepthBuffer, false, targetDesc);
    surface->systemColorBuffer =
        WrapMetalColorBuffer(surface->systemColorBuffer, surface->systemColorTexture, nullptr, systemDesc, surface);
    surface->systemDepthBuffer = CreateEmptyRenderBuffer(surface->systemDepthBuffer, false, systemDesc);
}

void DestroyEngineBuffersMTL(DavorDisplaySurfaceMTL* surface)
{
    RenderSurfaceBase** buffers[] = {&surface->engineColorBuffer, &surface->systemColorBuffer,
                                     &surface->engineDepthBuffer, &surface->systemDepthBuffer};
    for (RenderSurfaceBase** buffer : buffers)
    {
        DestroyEngineRenderBuffer(*buffer);
        *buffer = nullptr;
    }
}

void StartFrameRenderingMTL(DavorDisplaySurfaceMTL* surface)
{
    surface->drawable = nullptr;
    surface->systemColorTexture = surface->proxyTextures[0];
    const RenderBufferDesc targetDesc = TargetRenderBufferDesc(*surface);
    surface->systemColorBuffer = WrapMetalColorBuffer(surface->systemColorBuffer, surface->systemColorTexture, nullptr,
                                                      SystemRenderBufferDesc(*surface), surface);
    if (surface->targetColorTexture == nullptr)
    {
        if (surface->targetMsaaTexture != nullptr)
            surface->engineColorBuffer = WrapMetalColorBuffer(surface->engineColorBuffer, surface->targetMsaaTexture,
                                                              surface->systemColorTexture, targetDesc, surface);
        else
            surface->engineColorBuffer = WrapMetalColorBuffer(surface->engineColorBuffer, surface->systemColorTexture,
                                                              nullptr, targetDesc, surface);
    }
}

void* ShellSurfaceDrawableTexture(DavorDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->drawable == nullptr && surface->metalLayer != nullptr)
        surface->drawable = surface->metalLayer->NextDrawable();
    if (surface->drawable == nullptr)
        return nullptr;
    // A drawable's texture is the drawable itself in this interface.
    surface->systemColorTexture = surface->drawable;
    return surface->systemColorTexture;
}

void PreparePresentMTL(DavorDisplaySurfaceMTL* surface)
{
    if (surface->targetColorTexture != nullptr)
    {
        ShellSurfaceDrawableTexture(surface);
        BlitToBackBuffer(surface->engineColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    }
    if (GetDisplayHooks().frameResolved != nullptr)
        GetDisplayHooks().frameResolved();
}

void PresentMTL(DavorDisplaySurfaceMTL*)
{
    // The present goes on the Metal device's frame command buffer; without a device no drawable
    // is ever acquired, so there is nothing to present.
}

void PresentSecondaryDisplayMTL(DavorDisplaySurfaceMTL*)
{
    // As PresentMTL: a secondary display's own command buffer is made only for a drawable.
}

void EndFrameRenderingMTL(DavorDisplaySurfaceMTL* surface)
{
    surface->presentCommandBuffer = nullptr;
    surface->systemColorTexture = nullptr;
    surface->drawable = nullptr;
}
