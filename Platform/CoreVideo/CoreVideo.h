// Pixel buffers and the texture caches that turn them into GL textures, as the shell uses them for
// display targets and video frames. A buffer and its cache texture share contents at lock and
// unlock: locking reads the texture back, unlocking after a write uploads it. See the README.
#pragma once

#include <cstdint>

class EAGLContext;

using CVReturn = int32_t;
inline constexpr CVReturn kCVReturnSuccess = 0;
inline constexpr CVReturn kCVReturnError = -6660;
inline constexpr CVReturn kCVReturnInvalidArgument = -6661;
inline constexpr CVReturn kCVReturnAllocationFailed = -6662;
inline constexpr CVReturn kCVReturnUnsupported = -6663;
inline constexpr CVReturn kCVReturnInvalidPixelFormat = -6680;

// Four-character pixel formats.
inline constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241;             // 'BGRA'
inline constexpr uint32_t kCVPixelFormatType_OneComponent16Half = 0x4C303068; // 'L00h'
inline constexpr uint32_t kCVPixelBufferLock_ReadOnly = 1;

struct CVPixelBufferAttributes
{
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    int32_t width = 0;
    int32_t height = 0;
    bool openGLESCompatibility = false;
    bool metalCompatibility = false;
    bool ioSurfaceProperties = false;
};

struct CVPixelBuffer;
struct CVOpenGLESTextureCache;
struct CVOpenGLESTexture;

CVReturn CVPixelBufferCreate(int32_t width, int32_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes* attributes, CVPixelBuffer** out);
CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer, uint32_t flags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, uint32_t flags);
void* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer);
int32_t CVPixelBufferGetWidth(const CVPixelBuffer* buffer);
int32_t CVPixelBufferGetHeight(const CVPixelBuffer* buffer);
int32_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer);
uint32_t CVPixelBufferGetPixelFormatType(const CVPixelBuffer* buffer);
const CVPixelBufferAttributes& CVPixelBufferGetAttributes(const CVPixelBuffer* buffer);

// A GL cache over a context: its textures live in that context's share group.
CVReturn CVOpenGLESTextureCacheCreate(EAGLContext* context, CVOpenGLESTextureCache** out);
// A texture with the buffer's plane contents; formats as for glTexImage2D.
CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer,
                                                      uint32_t target, int32_t internalFormat, int32_t width,
                                                      int32_t height, uint32_t format, uint32_t type, uint32_t plane,
                                                      CVOpenGLESTexture** out);
uint32_t CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture);
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, uint64_t options);

// The Metal cache needs a Metal device; there is none, so creation answers kCVReturnInvalidArgument.
CVReturn CVMetalTextureCacheCreate(void* device, void** out);

// Releases a pixel buffer, a cache or a cache texture (null: nothing).
void CVPixelBufferRelease(CVPixelBuffer* buffer);
void CVOpenGLESTextureCacheRelease(CVOpenGLESTextureCache* cache);
void CVOpenGLESTextureRelease(CVOpenGLESTexture* texture);
