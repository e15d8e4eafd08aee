#include "Classes/Davor/CMVideoSampling.h"

#include <GLES3/gl3.h>
#include <cstdio>

#include "Classes/Davor/CVTextureCache.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/CoreVideo/CoreVideo.h"

void CMVideoSampling_Setup(CMVideoSampling* sampling)
{
    sampling->cvTextureCache = nullptr;
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer = nullptr;
    sampling->cvTextureCache = CreateVideoTextureCache();
}

void CMVideoSampling_Release(CMVideoSampling* sampling)
{
    if (sampling->cvImageBuffer != nullptr)
    {
        CMSampleBufferRelease(static_cast<CMSampleBuffer*>(sampling->cvImageBuffer));
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        ReleaseVideoTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, CMSampleBuffer* buffer, int32_t* width, int32_t* height)
{
    CVPixelBuffer* image = CMSampleBufferGetImageBuffer(buffer);
    // Pixel buffers have no reference count of their own here: the frame's pixel buffer is kept
    // alive by holding the sample that owns it.
    CMSampleBufferRetain(buffer);
    if (sampling->cvImageBuffer != nullptr)
        CMSampleBufferRelease(static_cast<CMSampleBuffer*>(sampling->cvImageBuffer));
    sampling->cvImageBuffer = buffer;

    *width = image != nullptr ? CVPixelBufferGetWidth(image) : 0;
    *height = image != nullptr ? CVPixelBufferGetHeight(image) : 0;

    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushVideoTextureCache(sampling->cvTextureCache);
    }
    if (image == nullptr)
        return 0;

    const uint32_t format = CVPixelBufferGetPixelFormatType(image);
    if (format == kCVPixelFormatType_32BGRA)
    {
        sampling->cvTextureCacheTexture = CreateTextureFromVideoImage(sampling->cvTextureCache, image, *width, *height);
    }
    else if (format == kCVPixelFormatType_DepthFloat16)
    {
        sampling->cvTextureCacheTexture =
            CreateHalfFloatTextureFromVideoImage(sampling->cvTextureCache, image, *width, *height);
    }
    else
    {
        const char name[5] = {static_cast<char>(format >> 24), static_cast<char>(format >> 16),
                              static_cast<char>(format >> 8), static_cast<char>(format), '\0'};
        printf("CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n", name);
    }

    const intptr_t texture = CMVideoSampling_CurrentTexture(sampling);
    const int32_t api = DavorSelectedRenderingAPI();
    if (texture != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3))
    {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return texture;
}

intptr_t CMVideoSampling_CurrentTexture(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    return static_cast<intptr_t>(GetTextureFromVideoTexture(sampling->cvTextureCacheTexture));
}
