#include "Classes/Davor/CVTextureCache.h"

#include <GLES3/gl3.h>
#include <cstdio>

#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/CoreVideo/CoreVideo.h"

namespace
{
constexpr uint32_t kGLBGRA = 0x80E1;
constexpr uint32_t kGLRedExt = 0x1903;
constexpr uint32_t kGLHalfFloatOES = 0x8D61;

bool MetalSelected()
{
    return DavorSelectedRenderingAPI() == apiMetal;
}

void* TextureFromImage(void* cache, void* image, uint32_t width, uint32_t height, int32_t internalFormat,
                       uint32_t format, uint32_t type)
{
    if (MetalSelected())
    {
        // A Metal cache is never made here, so there is nothing to make a texture from.
        printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kCVReturnInvalidArgument);
        return nullptr;
    }
    CVOpenGLESTexture* texture = nullptr;
    const CVReturn status = CVOpenGLESTextureCacheCreateTextureFromImage(
        static_cast<CVOpenGLESTextureCache*>(cache), static_cast<CVPixelBuffer*>(image), GL_TEXTURE_2D, internalFormat,
        static_cast<int32_t>(width), static_cast<int32_t>(height), format, type, 0, &texture);
    if (status != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    return texture;
}
} // namespace

void* CreateVideoTextureCache()
{
    void* cache = nullptr;
    CVReturn status;
    if (MetalSelected())
    {
        status = CVMetalTextureCacheCreate(ShellMetalDevice(), &cache);
    }
    else
    {
        CVOpenGLESTextureCache* glCache = nullptr;
        status = CVOpenGLESTextureCacheCreate(ShellMainDisplayGLESContext(), &glCache);
        cache = glCache;
    }
    if (status != kCVReturnSuccess)
    {
        printf("Error at CVOpenGLESTextureCacheCreate: %d", status);
        return nullptr;
    }
    return cache;
}

void FlushVideoTextureCache(void* cache)
{
    if (!MetalSelected())
        CVOpenGLESTextureCacheFlush(static_cast<CVOpenGLESTextureCache*>(cache), 0);
}

void* CreateTextureFromVideoImage(void* cache, void* image, uint32_t width, uint32_t height)
{
    return TextureFromImage(cache, image, width, height, GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE);
}

void* CreateHalfFloatTextureFromVideoImage(void* cache, void* image, uint32_t width, uint32_t height)
{
    if (DavorSelectedRenderingAPI() == apiOpenGLES2)
        return TextureFromImage(cache, image, width, height, kGLRedExt, kGLRedExt, kGLHalfFloatOES);
    return TextureFromImage(cache, image, width, height, GL_R16F, GL_RED, GL_HALF_FLOAT);
}

uint32_t GetGLTextureFromCVTextureCache(void* texture)
{
    if (MetalSelected())
        ShellSurfaceFatal("DavorSelectedRenderingAPI() != apiMetal");
    return CVOpenGLESTextureGetName(static_cast<CVOpenGLESTexture*>(texture));
}

void* GetMetalTextureFromCVTextureCache(void*)
{
    if (!MetalSelected())
        ShellSurfaceFatal("DavorSelectedRenderingAPI() == apiMetal");
    return nullptr;
}

uintptr_t GetTextureFromVideoTexture(void* texture)
{
    if (MetalSelected())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

void* CreateVideoPixelBuffer(uint32_t width, uint32_t height)
{
    CVPixelBufferAttributes attributes;
    attributes.pixelFormat = kCVPixelFormatType_32BGRA;
    attributes.width = static_cast<int32_t>(width);
    attributes.height = static_cast<int32_t>(height);
    attributes.metalCompatibility = MetalSelected();
    attributes.openGLESCompatibility = !MetalSelected();
    attributes.ioSurfaceProperties = true;
    CVPixelBuffer* buffer = nullptr;
    if (CVPixelBufferCreate(static_cast<int32_t>(width), static_cast<int32_t>(height), kCVPixelFormatType_32BGRA,
                            &attributes, &buffer) != kCVReturnSuccess)
        return nullptr;
    return buffer;
}

void* CreatePixelBufferTexture(void* cache, uint32_t width, uint32_t height, void** pixelBuffer)
{
    *pixelBuffer = CreateVideoPixelBuffer(width, height);
    return CreateTextureFromVideoImage(cache, *pixelBuffer, width, height);
}

void ReleaseVideoTextureCache(void* cache)
{
    if (!MetalSelected())
        CVOpenGLESTextureCacheRelease(static_cast<CVOpenGLESTextureCache*>(cache));
}

void ReleaseVideoTexture(void* texture)
{
    if (!MetalSelected())
        CVOpenGLESTextureRelease(static_cast<CVOpenGLESTexture*>(texture));
}

void ReleaseVideoPixelBuffer(void* pixelBuffer)
{
    CVPixelBufferRelease(static_cast<CVPixelBuffer*>(pixelBuffer));
}
