#include <GLES3/gl3.h>

#include <cstring>

#include "Classes/Davor/CVTextureCache.h"
#include "Classes/Davor/Tests/DisplaySurfaceTestFixture.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

namespace
{
uint32_t ReadTexel(uint32_t texture)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glDeleteFramebuffers(1, &framebuffer);
    return static_cast<uint32_t>(rgba[0]) << 24 | rgba[1] << 16 | rgba[2] << 8 | rgba[3];
}
} // namespace

using VideoTextureCache = HeadlessDisplay;

TEST_F(VideoTextureCache, TargetColorBufferLivesInAPixelBuffer)
{
    ASSERT_TRUE(Start(3, 16, 8));
    SurfaceRequest request = Request();
    request.useVideoTextureCache = 1;
    Main()->RecreateSurface(request);
    DavorDisplaySurfaceGLES* surface = Surface();
    ASSERT_NE(nullptr, surface->videoTextureCache);
    ASSERT_NE(nullptr, surface->videoTextureCacheTexture);
    ASSERT_NE(nullptr, surface->videoPixelBuffer);
    // Rendering at the layer size still goes through the target when a cache backs it.
    ASSERT_NE(0u, surface->targetFramebuffer);
    EXPECT_EQ(GetGLTextureFromCVTextureCache(surface->videoTextureCacheTexture), surface->targetColorTexture);

    {
        GLContextScope scope(surface);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->targetFramebuffer);
        EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
        ASSERT_TRUE(SetEngineRenderTarget(surface->engineColorBuffer, surface->engineDepthBuffer));
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Main()->Present();
    // The cache survives the present's recreation.
    Main()->RequestRenderingResolution(16, 8);
    Main()->Present();
    EXPECT_NE(nullptr, Surface()->videoTextureCache);

    CVPixelBuffer* buffer = static_cast<CVPixelBuffer*>(Surface()->videoPixelBuffer);
    {
        GLContextScope scope(Surface());
        ASSERT_TRUE(SetEngineRenderTarget(Surface()->engineColorBuffer, Surface()->engineDepthBuffer));
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ASSERT_EQ(kCVReturnSuccess, CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly));
    const uint8_t* bgra = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    EXPECT_EQ(255, bgra[0]);
    EXPECT_EQ(0, bgra[2]);
    EXPECT_EQ(255, bgra[3]);
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
}

TEST_F(VideoTextureCache, VideoFramesBecomeTextures)
{
    ASSERT_TRUE(Start(3, 8, 8));
    Main()->RecreateSurface(Request());
    void* cache = CreateVideoTextureCache();
    ASSERT_NE(nullptr, cache);
    void* image = CreateVideoPixelBuffer(4, 2);
    ASSERT_NE(nullptr, image);
    CVPixelBuffer* buffer = static_cast<CVPixelBuffer*>(image);
    EXPECT_EQ(kCVPixelFormatType_32BGRA, CVPixelBufferGetPixelFormatType(buffer));
    EXPECT_TRUE(CVPixelBufferGetAttributes(buffer).openGLESCompatibility);
    EXPECT_EQ(16, CVPixelBufferGetBytesPerRow(buffer));
    CVPixelBufferLockBaseAddress(buffer, 0);
    uint8_t* bytes = static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t bgra[4] = {0x30, 0x20, 0x10, 0xFF};
        memcpy(bytes + i * 4, bgra, 4);
    }
    CVPixelBufferUnlockBaseAddress(buffer, 0);

    void* texture = CreateTextureFromVideoImage(cache, image, 4, 2);
    ASSERT_NE(nullptr, texture);
    const uint32_t name = static_cast<uint32_t>(GetTextureFromVideoTexture(texture));
    EXPECT_EQ(GetGLTextureFromCVTextureCache(texture), name);
    GLContextScope scope(Surface());
    EXPECT_EQ(0x102030FFu, ReadTexel(name));

    // A size that is not the image's gives no texture.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, CreateTextureFromVideoImage(cache, image, 8, 8));
    EXPECT_EQ("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n", testing::internal::GetCapturedStdout());

    FlushVideoTextureCache(cache);
    ReleaseVideoTexture(texture);
    ReleaseVideoPixelBuffer(image);
    ReleaseVideoTextureCache(cache);
}

TEST_F(VideoTextureCache, HalfFloatFrames)
{
    ASSERT_TRUE(Start(3, 8, 8));
    Main()->RecreateSurface(Request());
    void* cache = CreateVideoTextureCache();
    CVPixelBuffer* image = nullptr;
    ASSERT_EQ(kCVReturnSuccess, CVPixelBufferCreate(4, 4, kCVPixelFormatType_OneComponent16Half, nullptr, &image));
    void* texture = CreateHalfFloatTextureFromVideoImage(cache, image, 4, 4);
    EXPECT_NE(nullptr, texture);
    EXPECT_NE(0u, GetGLTextureFromCVTextureCache(texture));
    ReleaseVideoTexture(texture);
    ReleaseVideoPixelBuffer(image);
    ReleaseVideoTextureCache(cache);
}

TEST(VideoTextureCacheWithoutContext, CacheCreationFailsWithTheMessage)
{
    for (int32_t api : {apiOpenGLES3, apiMetal})
    {
        ShellSetSelectedRenderingAPI(api);
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, CreateVideoTextureCache());
        EXPECT_EQ("Error at CVOpenGLESTextureCacheCreate: -6661", testing::internal::GetCapturedStdout());
    }
    ShellSetSelectedRenderingAPI(apiNone);
    void* buffer = nullptr;
    EXPECT_EQ(nullptr, CreatePixelBufferTexture(nullptr, 4, 4, &buffer));
    EXPECT_NE(nullptr, buffer);
    ReleaseVideoPixelBuffer(buffer);
    EXPECT_EQ(nullptr, CreateVideoPixelBuffer(0, 4));
}

TEST(VideoTextureCacheWithoutContext, TextureOfTheWrongAPIStopsTheProcess)
{
    ShellSetSelectedRenderingAPI(apiMetal);
    EXPECT_DEATH(GetGLTextureFromCVTextureCache(nullptr), "DavorSelectedRenderingAPI\\(\\) != apiMetal");
    ShellSetSelectedRenderingAPI(apiOpenGLES3);
    EXPECT_DEATH(GetMetalTextureFromCVTextureCache(nullptr), "DavorSelectedRenderingAPI\\(\\) == apiMetal");
    ShellSetSelectedRenderingAPI(apiNone);
}
