// Texture caches that turn pixel buffers into textures of the selected rendering API: a display's
// target colour buffer can live in a pixel buffer, and video frames become textures. Every returned
// cache, texture and pixel buffer belongs to the caller, who releases it with ReleaseVideo*.
#pragma once

#include <cstdint>

void* CreateVideoTextureCache();
void FlushVideoTextureCache(void* cache);
void* CreateTextureFromVideoImage(void* cache, void* image, uint32_t width, uint32_t height);
void* CreateHalfFloatTextureFromVideoImage(void* cache, void* image, uint32_t width, uint32_t height);
uint32_t GetGLTextureFromCVTextureCache(void* texture);
void* GetMetalTextureFromCVTextureCache(void* texture);
// The GL texture name (as a pointer-sized value) or the Metal texture.
uintptr_t GetTextureFromVideoTexture(void* texture);
void* CreateVideoPixelBuffer(uint32_t width, uint32_t height);
void* CreatePixelBufferTexture(void* cache, uint32_t width, uint32_t height, void** pixelBuffer);

void ReleaseVideoTextureCache(void* cache);
void ReleaseVideoTexture(void* texture);
void ReleaseVideoPixelBuffer(void* pixelBuffer);
