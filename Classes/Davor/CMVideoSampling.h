// Texture state of a movie played into a texture: the video texture cache, the cache texture of the
// frame shown now and that frame's pixel buffer. Each new sample becomes a native texture through
// the cache without copying its pixels.
#pragma once

#include <cstdint>

struct CMSampleBuffer;

struct CMVideoSampling
{
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    // The sample buffer that owns the current frame's pixel buffer.
    void* cvImageBuffer;
};

// Empties the state and creates the cache (null after the cache's own message when it cannot be made).
void CMVideoSampling_Setup(CMVideoSampling* sampling);
// Releases the pixel buffer, the cache texture and the cache, in that order.
void CMVideoSampling_Release(CMVideoSampling* sampling);
// The sample's pixel buffer as a native texture (0 when none could be made); its size goes out.
intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, CMSampleBuffer* buffer, int32_t* width, int32_t* height);
// The native texture of the current cache texture, 0 without one.
intptr_t CMVideoSampling_CurrentTexture(CMVideoSampling* sampling);

// Depth frames in half floats, the one format besides 32-bit BGRA that becomes a texture.
inline constexpr uint32_t kCVPixelFormatType_DepthFloat16 = 0x68646570; // 'hdep'
