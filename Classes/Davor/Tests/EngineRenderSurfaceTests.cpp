#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::vector<std::string> s_Errors;

void RecordError(const LogEntry& entry, LogType, bool)
{
    s_Errors.push_back(entry.message);
}

class EngineRenderSurface : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Errors.clear();
        RegisterLogCallback(RecordError);
    }
    void TearDown() override { UnregisterLogCallback(RecordError); }

    static RenderBufferDesc Desc(uint32_t width, uint32_t height, uint32_t samples = 1)
    {
        RenderBufferDesc desc;
        desc.width = width;
        desc.height = height;
        desc.samples = samples;
        return desc;
    }
};
} // namespace

TEST_F(EngineRenderSurface, WrappedTexturesKeepTheirIdAcrossUpdates)
{
    RenderSurfaceBase* surface = WrapGLESRenderBuffer(nullptr, true, 11, 0, 0x8058, Desc(8, 4));
    ASSERT_NE(nullptr, surface);
    const uint32_t id = surface->textureID;
    EXPECT_NE(0u, id);
    EXPECT_EQ(11u, GetTextureIDResource(id));
    EXPECT_TRUE(surface->isDisplayBuffer);

    RenderSurfaceBase* updated = WrapGLESRenderBuffer(surface, true, 12, 0, 0x8058, Desc(16, 8, 4));
    EXPECT_EQ(surface, updated);
    EXPECT_EQ(id, updated->textureID);
    EXPECT_EQ(12u, GetTextureIDResource(id));
    EXPECT_EQ(16u, updated->width);
    EXPECT_EQ(4u, updated->samples);

    // A renderbuffer gets no texture id.
    RenderSurfaceBase* renderbuffer = WrapGLESRenderBuffer(nullptr, false, 0, 5, 0x88F0, Desc(8, 4));
    EXPECT_EQ(0u, renderbuffer->textureID);

    DestroyEngineRenderBuffer(surface);
    EXPECT_EQ(0u, GetTextureIDResource(id));
    DestroyEngineRenderBuffer(renderbuffer);
    DestroyEngineRenderBuffer(nullptr);
}

TEST_F(EngineRenderSurface, EmptySurfaceKeepsTheObjectAndTakesTheNewSize)
{
    RenderSurfaceBase* surface = WrapGLESRenderBuffer(nullptr, true, 21, 0, 0x8058, Desc(8, 4));
    const uint32_t id = surface->textureID;
    RenderSurfaceBase* empty = CreateEmptyRenderBuffer(surface, true, Desc(32, 16));
    EXPECT_EQ(surface, empty);
    EXPECT_EQ(32u, empty->width);
    EXPECT_EQ(16u, empty->height);
    EXPECT_EQ(kEmptySurfaceFormat, empty->format);
    EXPECT_EQ(0u, empty->glTexture);
    EXPECT_EQ(0u, empty->textureID);
    EXPECT_EQ(0u, GetTextureIDResource(id));
    EXPECT_TRUE(empty->isDisplayBuffer);
    DestroyEngineRenderBuffer(empty);
}

TEST_F(EngineRenderSurface, TextureIdsOutOfRangeAreRefused)
{
    EXPECT_EQ(0u, GetTextureIDResource(kMaxTextureID + 1));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", s_Errors[0]);
}

TEST_F(EngineRenderSurface, RenderTargetKindsCannotBeMixed)
{
    RenderSurfaceBase* color = CreateEmptyRenderBuffer(nullptr, true, Desc(4, 4));
    RenderSurfaceBase* depth = CreateEmptyRenderBuffer(nullptr, false, Desc(4, 4));
    EXPECT_FALSE(SetEngineRenderTarget(depth, depth));
    EXPECT_FALSE(SetEngineRenderTarget(nullptr, color));
    EXPECT_EQ((std::vector<std::string>{"SetRenderTargets: Cannot set a depth surface as a color render target",
                                        "SetRenderTargets: Cannot set a color surface as a depth render target"}),
              s_Errors);
    DestroyEngineRenderBuffer(color);
    DestroyEngineRenderBuffer(depth);
}
