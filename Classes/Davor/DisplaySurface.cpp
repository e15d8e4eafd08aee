#include "Classes/Davor/DisplaySurface.h"

RenderBufferDesc TargetRenderBufferDesc(const DavorDisplaySurfaceBase& surface)
{
    RenderBufferDesc desc;
    desc.width = surface.targetWidth;
    desc.height = surface.targetHeight;
    desc.depth = 1;
    desc.samples = static_cast<uint32_t>(surface.sampleCount);
    desc.isDisplayBuffer = 1;
    return desc;
}

RenderBufferDesc SystemRenderBufferDesc(const DavorDisplaySurfaceBase& surface)
{
    RenderBufferDesc desc;
    desc.width = surface.systemWidth;
    desc.height = surface.systemHeight;
    desc.depth = 1;
    desc.samples = 1;
    desc.isDisplayBuffer = 1;
    return desc;
}

SurfaceRebuild ApplySurfaceRequest(DavorDisplaySurfaceBase& surface, const SurfaceRequest& request, uint32_t layerWidth,
                                   uint32_t layerHeight, bool msaaSupported, bool systemBuffersExist)
{
    const bool systemSize = layerWidth != surface.systemWidth || layerHeight != surface.systemHeight;
    const bool msaa = msaaSupported && request.sampleCount != surface.sampleCount;
    const bool targetSize =
        (request.renderWidth > 0 && static_cast<uint32_t>(request.renderWidth) != surface.targetWidth) ||
        (request.renderHeight > 0 && static_cast<uint32_t>(request.renderHeight) != surface.targetHeight) ||
        (request.renderWidth <= 0 && surface.targetWidth != surface.systemWidth) ||
        (request.renderHeight <= 0 && surface.targetHeight != surface.systemHeight);
    const bool videoCache = request.useVideoTextureCache != surface.useVideoTextureCache;
    const bool depthOptions =
        request.noDepthAndStencil != surface.noDepthAndStencil || request.depthMemoryless != surface.depthMemoryless;

    surface.systemWidth = layerWidth;
    surface.systemHeight = layerHeight;
    surface.targetWidth = request.renderWidth > 0 ? static_cast<uint32_t>(request.renderWidth) : surface.systemWidth;
    surface.targetHeight =
        request.renderHeight > 0 ? static_cast<uint32_t>(request.renderHeight) : surface.systemHeight;
    surface.sampleCount = msaaSupported ? request.sampleCount : 0;
    surface.srgbOutput = request.srgbOutput;
    surface.wideColorOutput = request.wideColorOutput;
    surface.useVideoTextureCache = request.useVideoTextureCache;
    surface.noDepthAndStencil = request.noDepthAndStencil;
    surface.depthMemoryless = request.depthMemoryless;

    SurfaceRebuild rebuild;
    rebuild.systemBuffers = systemSize || !systemBuffersExist;
    rebuild.targetBuffers = systemSize || targetSize || msaa || videoCache;
    rebuild.depthBuffers = systemSize || targetSize || msaa || depthOptions;
    rebuild.engineBuffers = rebuild.systemBuffers || rebuild.targetBuffers || rebuild.depthBuffers;
    return rebuild;
}
