#include "Platform/CoreVideo/CoreVideo.h"

#include <GLES3/gl3.h>
#include <cstring>

#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/Allocator/MemoryMacros.h"

struct CVOpenGLESTextureCache
{
    EAGLContext* context;
};

struct CVOpenGLESTexture
{
    CVOpenGLESTextureCache* cache;
    CVPixelBuffer* buffer;
    uint32_t name;
    uint32_t target;
};

struct CVPixelBuffer
{
    CVPixelBufferAttributes attributes;
    int32_t bytesPerRow;
    uint8_t* data;
    // The cache texture sharing this buffer's contents, if any.
    CVOpenGLESTexture* texture;
};

namespace
{
constexpr uint32_t kGLBGRA = 0x80E1;

int32_t BytesPerPixel(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case kCVPixelFormatType_32BGRA:
        return 4;
    case kCVPixelFormatType_OneComponent16Half:
        return 2;
    default:
        return 0;
    }
}

// Runs GL work with the cache's context current and gives the previous one back.
class CacheContext
{
public:
    explicit CacheContext(const CVOpenGLESTextureCache* cache)
        : m_Previous(EAGLContext::CurrentContext()), m_Switch(cache->context != m_Previous)
    {
        if (m_Switch)
            EAGLContext::SetCurrentContext(cache->context);
    }
    ~CacheContext()
    {
        if (m_Switch)
            EAGLContext::SetCurrentContext(m_Previous);
    }

private:
    EAGLContext* m_Previous;
    bool m_Switch;
};

// BGRA and RGBA differ by swapping bytes 0 and 2 of each pixel, in either direction.
void SwapRedBlue(const uint8_t* source, uint8_t* destination, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
    {
        destination[i * 4 + 0] = source[i * 4 + 2];
        destination[i * 4 + 1] = source[i * 4 + 1];
        destination[i * 4 + 2] = source[i * 4 + 0];
        destination[i * 4 + 3] = source[i * 4 + 3];
    }
}

void UploadContents(CVOpenGLESTexture* texture, bool allocate, int32_t internalFormat, uint32_t format, uint32_t type)
{
    CVPixelBuffer* buffer = texture->buffer;
    const int32_t width = buffer->attributes.width;
    const int32_t height = buffer->attributes.height;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(texture->target, texture->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* pixels = buffer->data;
    uint8_t* swapped = nullptr;
    if (buffer->attributes.pixelFormat == kCVPixelFormatType_32BGRA)
    {
        // Uploaded as RGBA so no BGRA extension is needed.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        swapped = static_cast<uint8_t*>(DAVOR_MALLOC(kMemTempAlloc, count * 4));
        SwapRedBlue(buffer->data, swapped, count);
        pixels = swapped;
        internalFormat = GL_RGBA;
        format = GL_RGBA;
    }
    if (allocate)
        glTexImage2D(texture->target, 0, internalFormat, width, height, 0, format, type, pixels);
    else
        glTexSubImage2D(texture->target, 0, 0, 0, width, height, format, type, pixels);
    if (swapped != nullptr)
        DAVOR_FREE(kMemTempAlloc, swapped);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void ReadBackContents(CVOpenGLESTexture* texture)
{
    CVPixelBuffer* buffer = texture->buffer;
    const int32_t width = buffer->attributes.width;
    const int32_t height = buffer->attributes.height;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->target, texture->name, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        uint8_t* rgba = static_cast<uint8_t*>(DAVOR_MALLOC(kMemTempAlloc, count * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        SwapRedBlue(rgba, buffer->data, count);
        DAVOR_FREE(kMemTempAlloc, rgba);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
}
} // namespace

CVReturn CVPixelBufferCreate(int32_t width, int32_t height, uint32_t pixelFormat,
                             const CVPixelBufferAttributes* attributes, CVPixelBuffer** out)
{
    if (out == nullptr || width <= 0 || height <= 0)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    const int32_t bytesPerPixel = BytesPerPixel(pixelFormat);
    if (bytesPerPixel == 0)
        return kCVReturnInvalidPixelFormat;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
    uint8_t* data = static_cast<uint8_t*>(DAVOR_MALLOC_NULL(kMemDefault, bytes));
    if (data == nullptr)
        return kCVReturnAllocationFailed;
    memset(data, 0, bytes);
    CVPixelBuffer* buffer = DAVOR_NEW(CVPixelBuffer, kMemDefault)();
    buffer->attributes = attributes != nullptr ? *attributes : CVPixelBufferAttributes();
    buffer->attributes.pixelFormat = pixelFormat;
    buffer->attributes.width = width;
    buffer->attributes.height = height;
    buffer->bytesPerRow = width * bytesPerPixel;
    buffer->data = data;
    buffer->texture = nullptr;
    *out = buffer;
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBuffer* buffer, uint32_t)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    CVOpenGLESTexture* texture = buffer->texture;
    if (texture != nullptr && buffer->attributes.pixelFormat == kCVPixelFormatType_32BGRA)
    {
        CacheContext scope(texture->cache);
        ReadBackContents(texture);
    }
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBuffer* buffer, uint32_t flags)
{
    if (buffer == nullptr)
        return kCVReturnInvalidArgument;
    CVOpenGLESTexture* texture = buffer->texture;
    if (texture != nullptr && (flags & kCVPixelBufferLock_ReadOnly) == 0)
    {
        CacheContext scope(texture->cache);
        UploadContents(texture, false, 0,
                       buffer->attributes.pixelFormat == kCVPixelFormatType_32BGRA ? GL_RGBA : GL_RED,
                       buffer->attributes.pixelFormat == kCVPixelFormatType_32BGRA ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT);
    }
    return kCVReturnSuccess;
}

void* CVPixelBufferGetBaseAddress(CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->data : nullptr;
}

int32_t CVPixelBufferGetWidth(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->attributes.width : 0;
}

int32_t CVPixelBufferGetHeight(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->attributes.height : 0;
}

int32_t CVPixelBufferGetBytesPerRow(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->bytesPerRow : 0;
}

uint32_t CVPixelBufferGetPixelFormatType(const CVPixelBuffer* buffer)
{
    return buffer != nullptr ? buffer->attributes.pixelFormat : 0;
}

const CVPixelBufferAttributes& CVPixelBufferGetAttributes(const CVPixelBuffer* buffer)
{
    return buffer->attributes;
}

CVReturn CVOpenGLESTextureCacheCreate(EAGLContext* context, CVOpenGLESTextureCache** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (context == nullptr)
        return kCVReturnInvalidArgument;
    CVOpenGLESTextureCache* cache = DAVOR_NEW(CVOpenGLESTextureCache, kMemDefault)();
    cache->context = context;
    *out = cache;
    return kCVReturnSuccess;
}

CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(CVOpenGLESTextureCache* cache, CVPixelBuffer* buffer,
                                                      uint32_t target, int32_t internalFormat, int32_t width,
                                                      int32_t height, uint32_t format, uint32_t type, uint32_t plane,
                                                      CVOpenGLESTexture** out)
{
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr || buffer == nullptr || plane != 0 || target != GL_TEXTURE_2D)
        return kCVReturnInvalidArgument;
    if (width != buffer->attributes.width || height != buffer->attributes.height)
        return kCVReturnInvalidArgument;
    const bool bgra = buffer->attributes.pixelFormat == kCVPixelFormatType_32BGRA;
    if (bgra != (format == kGLBGRA))
        return kCVReturnInvalidPixelFormat;

    CacheContext scope(cache);
    CVOpenGLESTexture* texture = DAVOR_NEW(CVOpenGLESTexture, kMemDefault)();
    texture->cache = cache;
    texture->buffer = buffer;
    texture->target = target;
    glGenTextures(1, &texture->name);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    UploadContents(texture, true, internalFormat, format, type);
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture->name);
        DAVOR_DELETE(texture, kMemDefault);
        return kCVReturnUnsupported;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(target, texture->name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (buffer->texture != nullptr)
        buffer->texture->buffer = nullptr;
    buffer->texture = texture;
    *out = texture;
    return kCVReturnSuccess;
}

uint32_t CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture)
{
    return texture != nullptr ? texture->name : 0;
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache*, uint64_t)
{
    // Textures are given back when released; nothing is kept for reuse.
}

CVReturn CVMetalTextureCacheCreate(void* device, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    (void)device;
    return kCVReturnInvalidArgument;
}

void CVPixelBufferRelease(CVPixelBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->texture != nullptr)
        buffer->texture->buffer = nullptr;
    DAVOR_FREE(kMemDefault, buffer->data);
    DAVOR_DELETE(buffer, kMemDefault);
}

void CVOpenGLESTextureCacheRelease(CVOpenGLESTextureCache* cache)
{
    if (cache != nullptr)
        DAVOR_DELETE(cache, kMemDefault);
}

void CVOpenGLESTextureRelease(CVOpenGLESTexture* texture)
{
    if (texture == nullptr)
        return;
    {
        CacheContext scope(texture->cache);
        glDeleteTextures(1, &texture->name);
    }
    if (texture->buffer != nullptr)
        texture->buffer->texture = nullptr;
    DAVOR_DELETE(texture, kMemDefault);
}
