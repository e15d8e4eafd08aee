#include <GLES3/gl3.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/Tests/DisplaySurfaceTestFixture.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

namespace
{
struct Pixel
{
    uint8_t r, g, b, a;
};

Pixel ReadPixel(uint32_t framebuffer, int x, int y)
{
    Pixel pixel = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

GLenum Status(uint32_t framebuffer)
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
}

// The engine's frame: clear its colour buffer.
void ClearEngineColor(DavorDisplaySurfaceGLES* surface, float r, float g, float b)
{
    GLContextScope scope(surface);
    ASSERT_TRUE(SetEngineRenderTarget(surface->engineColorBuffer, surface->engineDepthBuffer));
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

struct DecodedPNG
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool DecodePNG(const std::string& path, DecodedPNG& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

std::string TempFolder(const char* name)
{
    std::string path = std::string(testing::TempDir()) + "davor-frames-" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(path);
    return path;
}
} // namespace

using GlesSurface = HeadlessDisplay;

TEST_F(GlesSurface, LayerSizedTargetDrawsStraightIntoTheLayer)
{
    ASSERT_TRUE(Start(3, 40, 30, 2.0));
    Main()->RecreateSurface(Request());
    DavorDisplaySurfaceGLES* surface = Surface();
    EXPECT_EQ(80u, surface->systemWidth);
    EXPECT_EQ(60u, surface->systemHeight);
    EXPECT_EQ(80u, surface->targetWidth);
    EXPECT_NE(0u, surface->systemFramebuffer);
    EXPECT_EQ(0u, surface->targetFramebuffer);
    EXPECT_EQ(0u, surface->msaaFramebuffer);
    EXPECT_EQ(nullptr, surface->systemColorBuffer);
    EXPECT_EQ(nullptr, surface->targetResolveBuffer);
    EXPECT_EQ(kGLColorInternalFormat, surface->colorInternalFormat);
    EXPECT_EQ(kGLDepthStencilInternalFormat, surface->depthInternalFormat);
    ASSERT_NE(nullptr, surface->engineColorBuffer);
    EXPECT_EQ(surface->systemColorRenderbuffer, surface->engineColorBuffer->glRenderbuffer);
    EXPECT_EQ(surface->systemFramebuffer, surface->engineColorBuffer->framebuffer);

    GLContextScope scope(surface);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(surface->systemFramebuffer));
    ClearEngineColor(surface, 0.0f, 0.0f, 1.0f);
    Main()->Present();
    const Pixel pixel = ReadPixel(surface->systemFramebuffer, 10, 10);
    EXPECT_EQ(255, pixel.b);
    EXPECT_EQ(1u, surface->eaglLayer->GetPresentedFrameCount());
}

TEST_F(GlesSurface, SmallerTargetIsBlittedIntoTheLayerEveryPresent)
{
    ASSERT_TRUE(Start(3, 64, 48));
    Main()->RecreateSurface(Request(1, 32, 24));
    DavorDisplaySurfaceGLES* surface = Surface();
    EXPECT_EQ(32u, surface->targetWidth);
    EXPECT_EQ(64u, surface->systemWidth);
    ASSERT_NE(0u, surface->targetFramebuffer);
    ASSERT_NE(nullptr, surface->systemColorBuffer);
    ASSERT_NE(nullptr, surface->systemDepthBuffer);
    EXPECT_EQ(surface->targetColorTexture, surface->engineColorBuffer->glTexture);
    EXPECT_EQ(kEmptySurfaceFormat, surface->systemDepthBuffer->format);

    GLContextScope scope(surface);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(surface->targetFramebuffer));
    for (float red : {1.0f, 0.0f})
    {
        ClearEngineColor(surface, red, 1.0f - red, 0.0f);
        Main()->Present();
        const Pixel corner = ReadPixel(surface->systemFramebuffer, 63, 47);
        EXPECT_EQ(red > 0.5f ? 255 : 0, corner.r);
        EXPECT_EQ(red > 0.5f ? 0 : 255, corner.g);
    }
    EXPECT_EQ(2u, surface->eaglLayer->GetPresentedFrameCount());
}

class GlesMultisampledSurface : public HeadlessDisplay
{
protected:
    // Renders green through a 4-sample surface and checks it reaches the layer.
    void Check(int32_t width, int32_t height, bool target)
    {
        ASSERT_TRUE(Start(3, 40, 20));
        Main()->RecreateSurface(Request(4, width, height));
        DavorDisplaySurfaceGLES* surface = Surface();
        EXPECT_EQ(4, surface->sampleCount);
        ASSERT_NE(0u, surface->msaaFramebuffer);
        EXPECT_EQ(target, surface->targetFramebuffer != 0);
        EXPECT_EQ(target, surface->targetResolveBuffer != nullptr);
        EXPECT_EQ(surface->msaaColorRenderbuffer, surface->engineColorBuffer->glRenderbuffer);
        GLContextScope scope(surface);
        GLint samples = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        EXPECT_GE(samples, 4);
        EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), Status(surface->msaaFramebuffer));
        ClearEngineColor(surface, 0.0f, 1.0f, 0.0f);
        Main()->Present();
        EXPECT_EQ(255, ReadPixel(surface->systemFramebuffer, 5, 5).g);
    }
};

TEST_F(GlesMultisampledSurface, AtTheLayerSizeResolvesIntoTheLayer)
{
    Check(-1, -1, false);
}

TEST_F(GlesMultisampledSurface, WithASmallerTargetResolvesIntoTheTargetThenBlits)
{
    Check(20, 10, true);
}

TEST_F(GlesSurface, OlderAPIWithoutPackedDepthStencilGetsDepthOnly)
{
    ASSERT_TRUE(Start(2, 16, 16));
    SetGLESSurfaceFeatures({true, false, false});
    Main()->RecreateSurface(Request());
    DavorDisplaySurfaceGLES* surface = Surface();
    EXPECT_EQ(kGLDepthInternalFormat, surface->depthInternalFormat);
    GLContextScope scope(surface);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer);
    GLint stencilType = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencilType);
    EXPECT_EQ(GL_NONE, stencilType);
    EXPECT_EQ(static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

TEST_F(GlesSurface, OlderAPIWithoutTheMultisampleExtensionHasNoMsaa)
{
    ASSERT_TRUE(Start(2, 16, 16));
    EXPECT_EQ(GLESHasExtension("GL_APPLE_framebuffer_multisample"), GetGLESSurfaceFeatures().msaaSupported);
    if (GetGLESSurfaceFeatures().msaaSupported)
        GTEST_SKIP() << "this GL has the multisample extension";
    Main()->RecreateSurface(Request(4));
    EXPECT_EQ(0, Surface()->sampleCount);
    EXPECT_EQ(0u, Surface()->msaaFramebuffer);
}

TEST(GlesMultisampleStorage, ExtensionCallFollowsTheMultisampleFlagNotTheDiscardFlag)
{
    EXPECT_EQ(kMultisampleStorageCore, ChooseMultisampleStorage(3, false));
    EXPECT_EQ(kMultisampleStorageCore, ChooseMultisampleStorage(3, true));
    // A device with the multisample extension but no discard extension still gets storage.
    EXPECT_EQ(kMultisampleStorageExtension, ChooseMultisampleStorage(2, true));
    EXPECT_EQ(kMultisampleStorageNone, ChooseMultisampleStorage(2, false));
}

TEST_F(GlesSurface, RequestedResolutionTakesEffectAtTheNextPresent)
{
    ASSERT_TRUE(Start(3, 32, 32));
    SurfaceRequest request = Request();
    request.depthMemoryless = 1;
    Main()->RecreateSurface(request);
    Main()->RequestRenderingResolution(16, 8);
    EXPECT_EQ(32u, Surface()->targetWidth);
    Main()->Present();
    EXPECT_EQ(16u, Surface()->targetWidth);
    EXPECT_EQ(8u, Surface()->targetHeight);
    EXPECT_EQ(0, Surface()->depthMemoryless);
    EXPECT_FALSE(Main()->NeedsRecreateSurface());
    EXPECT_EQ(16.0, Main()->GetRequestedRenderingWidth());
    EXPECT_EQ(8.0, Main()->GetRequestedRenderingHeight());
}

TEST_F(GlesSurface, NoDepthAndStencilRebuildsOnlyDepthAndEngineBuffers)
{
    ASSERT_TRUE(Start(3, 16, 16));
    Main()->RecreateSurface(Request(1, 8, 8));
    const uint32_t systemFramebuffer = Surface()->systemFramebuffer;
    const uint32_t targetTexture = Surface()->targetColorTexture;
    RenderSurfaceBase* engineDepth = Surface()->engineDepthBuffer;
    ASSERT_NE(0u, Surface()->depthRenderbuffer);
    SurfaceRequest request = Request(1, 8, 8);
    request.noDepthAndStencil = 1;
    Main()->RecreateSurface(request);
    EXPECT_EQ(systemFramebuffer, Surface()->systemFramebuffer);
    EXPECT_EQ(targetTexture, Surface()->targetColorTexture);
    EXPECT_EQ(0u, Surface()->depthRenderbuffer);
    // The engine keeps its depth surface object; it is now an empty one.
    EXPECT_EQ(engineDepth, Surface()->engineDepthBuffer);
    EXPECT_EQ(kEmptySurfaceFormat, Surface()->engineDepthBuffer->format);
}

TEST_F(GlesSurface, PresentedFramesAreCapturedAsPNG)
{
    ASSERT_TRUE(Start(3, 24, 16));
    Main()->RecreateSurface(Request());
    Surface()->screenshotAllowed = 1;
    const std::string folder = TempFolder("capture");
    ShellCaptureFramesTo(folder.c_str());
    ClearEngineColor(Surface(), 1.0f, 0.0f, 0.0f);
    Main()->Present();
    ClearEngineColor(Surface(), 0.0f, 0.0f, 1.0f);
    Main()->Present();

    DecodedPNG first, second;
    ASSERT_TRUE(DecodePNG(folder + "/frame-000001.png", first));
    ASSERT_TRUE(DecodePNG(folder + "/frame-000002.png", second));
    EXPECT_EQ(24u, first.width);
    EXPECT_EQ(16u, first.height);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(first.rgba.begin(), first.rgba.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), std::vector<uint8_t>(second.rgba.end() - 4, second.rgba.end()));
    std::filesystem::remove_all(folder);
}

TEST_F(GlesSurface, CaptureOfASmallerTargetHasTheTargetSizeAndRowsTopDown)
{
    ASSERT_TRUE(Start(3, 32, 32));
    Main()->RecreateSurface(Request(1, 8, 4));
    Surface()->screenshotAllowed = 1;
    const std::string folder = TempFolder("rows");
    ShellCaptureFramesTo(folder.c_str());
    {
        // Bottom half green, top half red in GL's bottom-up rows.
        GLContextScope scope(Surface());
        ASSERT_TRUE(SetEngineRenderTarget(Surface()->engineColorBuffer, Surface()->engineDepthBuffer));
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 8, 2);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, 2, 8, 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    Main()->Present();
    DecodedPNG png;
    ASSERT_TRUE(DecodePNG(folder + "/frame-000001.png", png));
    EXPECT_EQ(8u, png.width);
    EXPECT_EQ(4u, png.height);
    EXPECT_EQ(255, png.rgba[0]);                   // top row red
    EXPECT_EQ(255, png.rgba[png.rgba.size() - 3]); // bottom row green
    std::filesystem::remove_all(folder);
}

TEST_F(GlesSurface, NoCaptureWithoutPermissionOrWhenTheFolderCannotBeMade)
{
    ASSERT_TRUE(Start(3, 8, 8));
    Main()->RecreateSurface(Request());
    const std::string folder = TempFolder("denied");
    ShellCaptureFramesTo(folder.c_str());
    Main()->Present();
    EXPECT_FALSE(std::filesystem::exists(folder + "/frame-000001.png"));

    Surface()->screenshotAllowed = 1;
    ShellCaptureFramesTo("/proc/davor-cannot-write-here");
    Main()->Present();
    EXPECT_EQ(0u, GetCaptureScreenshotImplementation()->GetCapturedCount());
    // The frame is still presented.
    EXPECT_EQ(2u, Surface()->eaglLayer->GetPresentedFrameCount());
}

TEST_F(GlesSurface, ContextScopeRestoresThePreviousContext)
{
    ASSERT_TRUE(Start(3, 8, 8));
    Main()->RecreateSurface(Request());
    EAGLContext* other = EAGLContext::Create(3, ShellGLESContext());
    ASSERT_NE(nullptr, other);
    EAGLContext::SetCurrentContext(other);
    {
        GLContextScope scope(Surface());
        EXPECT_EQ(Surface()->eaglContext, EAGLContext::CurrentContext());
        EXPECT_EQ(Surface()->eaglContext, GLESGetCachedContext());
    }
    EXPECT_EQ(other, EAGLContext::CurrentContext());
    EXPECT_EQ(other, GLESGetCachedContext());
    EAGLContext::Release(other);
}

TEST_F(GlesSurface, ContextBindingForTheDevice)
{
    ASSERT_TRUE(Start(3, 8, 8));
    EXPECT_EQ(ShellGLESContext(), GLESGetMasterContext());
    EXPECT_EQ(ShellMainDisplayGLESContext(), GLESGetSurfaceContext());
    EXPECT_EQ(GLESGetSurfaceContext(), GLESCurrentContext());
    GLESClearCurrent();
    EXPECT_EQ(nullptr, GLESCurrentContext());
    EXPECT_TRUE(GLESMakeCurrent());
    EXPECT_EQ(GLESGetSurfaceContext(), GLESCurrentContext());
    bool lost = true;
    EXPECT_TRUE(GLESHandleInvalidState(&lost));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(GLESIsValidState());
    static uint64_t s_Presented = 0;
    GetDisplayHooks().notifyPresent = [](const FrameStatistics& statistics)
    { s_Presented = statistics.presentedFrames; };
    GLESPresent();
    const uint64_t first = s_Presented;
    GLESPresent();
    EXPECT_EQ(first + 1, s_Presented);
    GetDisplayHooks() = DisplayHooks();
    EXPECT_TRUE(GLESHasExtension("GL_EXT_discard_framebuffer") || !GLESHasExtension("GL_EXT_discard_framebuffe"));
    EXPECT_FALSE(GLESHasExtension("GL_EXT_discard_framebuffe"));
}

TEST_F(GlesSurface, WrongTypedRecordStopsTheProcess)
{
    ASSERT_TRUE(Start(3, 8, 8));
    Main()->RecreateSurface(Request());
    EXPECT_DEATH(Main()->GetSurfaceMTL(), "_surface->api == apiMetal");
}

TEST(GlesSurfaceStart, NonGLAPIStopsTheProcess)
{
    ShellSetSelectedRenderingAPI(apiMetal);
    EXPECT_DEATH(InitRenderingGLES(), "api == apiOpenGLES2 \\|\\| api == apiOpenGLES3");
    ShellSetSelectedRenderingAPI(apiNone);
}

TEST_F(GlesSurface, OlderAPISmallerTargetIsBlittedAndCaptured)
{
    ASSERT_TRUE(Start(2, 32, 16));
    Main()->RecreateSurface(Request(1, 16, 8));
    DavorDisplaySurfaceGLES* surface = Surface();
    ASSERT_NE(0u, surface->targetFramebuffer);
    surface->screenshotAllowed = 1;
    const std::string folder = TempFolder("older");
    ShellCaptureFramesTo(folder.c_str());
    ClearEngineColor(surface, 1.0f, 1.0f, 0.0f);
    Main()->Present();
    GLContextScope scope(surface);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFramebuffer);
    uint8_t rgba[4] = {};
    glReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(255, rgba[1]);
    EXPECT_EQ(0, rgba[2]);
    DecodedPNG png;
    ASSERT_TRUE(DecodePNG(folder + "/frame-000001.png", png));
    EXPECT_EQ(16u, png.width);
    std::filesystem::remove_all(folder);
}
