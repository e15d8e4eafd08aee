// The rendering surface record of a display: the layer-backed buffers the system presents and the
// engine-side buffers the engine renders into, shared by both rendering APIs, with the GL and Metal
// records built on it, and the request that recreates a surface.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/RenderSurface.h"

class CAEAGLLayer;
class CAMetalLayer;
class EAGLContext;

struct DavorDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;

    void* videoTextureCache;
    void* videoTextureCacheTexture;
    void* videoPixelBuffer;

    uint32_t targetWidth, targetHeight;
    uint32_t systemWidth, systemHeight;

    int32_t sampleCount;
    int32_t useVideoTextureCache;
    int32_t srgbOutput;
    int32_t wideColorOutput;
    int32_t noDepthAndStencil;
    int32_t screenshotAllowed;
    int32_t depthMemoryless;
    int32_t api;
};

struct DavorDisplaySurfaceGLES : DavorDisplaySurfaceBase
{
    CAEAGLLayer* eaglLayer;
    EAGLContext* eaglContext;

    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetColorTexture;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceBase* targetResolveBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorInternalFormat;
    uint32_t depthInternalFormat;
};

struct DavorDisplaySurfaceMTL : DavorDisplaySurfaceBase
{
    CAMetalLayer* metalLayer;
    void* metalDevice;
    void* commandQueue;
    void* presentQueue;
    void* presentCommandBuffer;
    void* drawable;
    void* proxyTextures[2];
    int32_t proxyState[2];
    void* systemColorTexture;
    void* targetColorTexture;
    void* targetMsaaTexture;
    void* depthTexture;
    void* stencilTexture;
    uint32_t colorPixelFormat;
    uint32_t depthPixelFormat;
    int32_t layerFramebufferOnly;
};

struct SurfaceRequest
{
    int32_t sampleCount;
    // 0 or less: the layer's size.
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t srgbOutput;
    int32_t wideColorOutput;
    int32_t metalFramebufferOnly;
    int32_t depthMemoryless;
    int32_t noDepthAndStencil;
    int32_t useVideoTextureCache;
};

// The target description (target size, the record's samples) and the system one (layer size, 1 sample).
RenderBufferDesc TargetRenderBufferDesc(const DavorDisplaySurfaceBase& surface);
RenderBufferDesc SystemRenderBufferDesc(const DavorDisplaySurfaceBase& surface);

// Which buffers a surface recreation rebuilds.
struct SurfaceRebuild
{
    bool systemBuffers;
    bool targetBuffers;
    bool depthBuffers;
    bool engineBuffers;
};

// Compares the request against the record, takes the request into the record and answers what
// must be rebuilt. systemBuffersExist: the API's system buffers are already there.
SurfaceRebuild ApplySurfaceRequest(DavorDisplaySurfaceBase& surface, const SurfaceRequest& request, uint32_t layerWidth,
                                   uint32_t layerHeight, bool msaaSupported, bool systemBuffersExist);
