#include <gtest/gtest.h>

#include "Classes/Davor/MetalHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/QuartzCore/CALayer.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

namespace
{
DavorDisplaySurfaceMTL Record(int32_t samples, uint32_t width, uint32_t height)
{
    DavorDisplaySurfaceMTL surface = {};
    surface.api = apiMetal;
    surface.sampleCount = samples;
    surface.targetWidth = width;
    surface.targetHeight = height;
    surface.systemWidth = 200;
    surface.systemHeight = 100;
    return surface;
}
} // namespace

TEST(MetalSurface, NoDeviceSoTheGLPathIsTaken)
{
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
    CAMetalLayer layer;
    EXPECT_EQ(nullptr, layer.NextDrawable());
}

TEST(MetalSurface, ColorFormatFromSRGBAndWideColor)
{
    struct Case
    {
        int32_t srgb, wide;
        uint32_t format;
    };
    // Wide colour is not supported by this system's device: the 8-bit formats stay.
    for (const Case& c : {Case{0, 0, 80}, Case{1, 0, 81}, Case{0, 1, 80}, Case{1, 1, 81}})
    {
        DavorDisplaySurfaceMTL surface = Record(1, 10, 10);
        surface.srgbOutput = c.srgb;
        surface.wideColorOutput = c.wide;
        EXPECT_EQ(c.format, SurfaceColorFormatMTL(&surface)) << c.srgb << c.wide;
    }
}

TEST(MetalSurface, TextureDescriptions)
{
    DavorDisplaySurfaceMTL surface = Record(2, 64, 32);
    surface.depthMemoryless = 1;
    const MTLTextureDescriptor proxy = ProxyTextureDescriptorMTL(&surface);
    EXPECT_EQ(200u, proxy.width);
    EXPECT_EQ(5u, proxy.usage);
    const MTLTextureDescriptor target = TargetColorDescriptorMTL(&surface);
    EXPECT_EQ(64u, target.width);
    EXPECT_EQ(2u, target.textureType);
    EXPECT_EQ(1u, target.sampleCount);
    const MTLTextureDescriptor msaa = TargetMsaaDescriptorMTL(&surface);
    EXPECT_EQ(4u, msaa.textureType);
    // Without a device no sample count is known to be supported: 4 is used.
    EXPECT_EQ(4u, msaa.sampleCount);
    const MTLTextureDescriptor depth = DepthDescriptorMTL(&surface);
    EXPECT_EQ(252u, depth.pixelFormat);
    EXPECT_EQ(3u, depth.storageMode);
    EXPECT_EQ(4u, depth.textureType);
    const MTLTextureDescriptor stencil = StencilDescriptorMTL(&surface);
    EXPECT_EQ(253u, stencil.pixelFormat);
    EXPECT_NE(3u, stencil.storageMode);

    surface.sampleCount = 1;
    EXPECT_EQ(2u, DepthDescriptorMTL(&surface).textureType);
}

TEST(MetalSurface, BuildStepsWithoutADeviceLeaveNoTextures)
{
    DavorDisplaySurfaceMTL surface = Record(4, 100, 50);
    CAMetalLayer layer;
    surface.metalLayer = &layer;
    surface.layerFramebufferOnly = 1;
    surface.srgbOutput = 1;
    CreateSystemBuffersMTL(&surface);
    EXPECT_EQ(81u, layer.pixelFormat);
    EXPECT_TRUE(layer.framebufferOnly);
    EXPECT_TRUE(layer.drawsAsynchronously);
    EXPECT_FALSE(layer.presentsWithTransaction);
    CreateTargetBuffersMTL(&surface);
    CreateDepthBuffersMTL(&surface);
    EXPECT_EQ(nullptr, surface.targetColorTexture);
    EXPECT_EQ(nullptr, surface.depthTexture);
    CreateEngineBuffersMTL(&surface);
    ASSERT_NE(nullptr, surface.engineColorBuffer);
    // The engine colour surface stands for the drawable: it names the record as its owner.
    EXPECT_EQ(&surface, surface.engineColorBuffer->owner);
    EXPECT_EQ(kEmptySurfaceFormat, surface.engineDepthBuffer->format);
    EXPECT_EQ(nullptr, ShellSurfaceDrawableTexture(&surface));
    EXPECT_EQ(nullptr, ShellSurfaceDrawableTexture(nullptr));
    StartFrameRenderingMTL(&surface);
    EndFrameRenderingMTL(&surface);
    EXPECT_EQ(nullptr, surface.systemColorTexture);
    DestroyEngineBuffersMTL(&surface);
    EXPECT_EQ(nullptr, surface.engineColorBuffer);
}

TEST(SurfaceOptions, SampleCountMemorylessAndGamut)
{
    const int32_t samples[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {4, 4}, {8, 4}};
    for (const auto& c : samples)
        EXPECT_EQ(c[1], ClampSurfaceSampleCount(c[0])) << c[0];

    EXPECT_TRUE(MemorylessDepthForMode(1, false, true));
    EXPECT_FALSE(MemorylessDepthForMode(1, false, false));
    EXPECT_TRUE(MemorylessDepthForMode(2, true, true));
    EXPECT_FALSE(MemorylessDepthForMode(2, false, true));
    EXPECT_FALSE(MemorylessDepthForMode(0, true, true));
    EXPECT_FALSE(MemorylessDepthForMode(3, true, true));

    EXPECT_TRUE(IsColorGamutSupported(0));
    EXPECT_EQ(IsWideColorSupported(), IsColorGamutSupported(3));
    EXPECT_FALSE(IsColorGamutSupported(1));
}
