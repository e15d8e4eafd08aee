#include "Runtime/Graphics/Texture2D.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
// A PNG whose rows, top first, are the given RGBA colours (one pixel wide).
std::vector<uint8_t> ColumnPng(const std::vector<uint32_t>& rowsTopFirst)
{
    std::vector<uint8_t> pixels;
    for (uint32_t rgba : rowsTopFirst)
        for (int shift = 24; shift >= 0; shift -= 8)
            pixels.push_back(static_cast<uint8_t>(rgba >> shift));
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = static_cast<png_uint_32>(rowsTopFirst.size());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

class Texture2DTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(RegisterTexture2DClass()); }
};

TEST_F(Texture2DTest, InitTextureRefusesWhatItCannotHoldAndKeepsTheOldImage)
{
    Texture2D* texture = CreateTexture2DObject();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 0);
    ASSERT_TRUE(texture->InitTexture(76, 76, kTexFormatARGB32, Texture2D::kNoMipmaps, 1, -1));
    EXPECT_EQ(texture->GetRawImageDataSize(), 76u * 76u * 4u);

    struct Case
    {
        const char* name;
        int32_t width, height, format;
        uint32_t flags;
        int32_t images;
        intptr_t native;
    };
    const Case refused[] = {
        {"zero width", 0, 4, kTexFormatARGB32, 0, 1, -1},
        {"negative height", 4, -1, kTexFormatARGB32, 0, 1, -1},
        {"unknown format", 4, 4, 7, 0, 1, -1},
        {"mipmaps", 4, 4, kTexFormatARGB32, Texture2D::kMipmapMask, 1, -1},
        {"two images", 4, 4, kTexFormatARGB32, 0, 2, -1},
        {"native texture", 4, 4, kTexFormatARGB32, 0, 1, 5},
        {"too large", 100000, 100000, kTexFormatARGB32, 0, 1, -1},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, c.flags, c.images, c.native));
        EXPECT_EQ(texture->GetDataWidth(), 76);
        EXPECT_EQ(texture->GetRawImageDataSize(), 76u * 76u * 4u);
    }
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatRGB24));
    EXPECT_EQ(texture->GetRawImageDataSize(), 18u);
}

TEST_F(Texture2DTest, DecodingTakesTheImageSizeKeepsTheFormatAndStoresRowsBottomFirst)
{
    const std::vector<uint8_t> png = ColumnPng({0xff000080u, 0x0000ffffu}); // red top, blue bottom
    Texture2D* texture = CreateTexture2DObject();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32));
    ASSERT_TRUE(ImageDecodeIntoTexture(*texture, png.data(), png.size()));
    EXPECT_EQ(texture->GetDataWidth(), 1);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    const uint8_t* pixels = texture->GetRawImageData();
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{0, 0, 0xff, 0xff, 0xff, 0, 0, 0x80}));

    Texture2D* argb = CreateTexture2DObject();
    ASSERT_TRUE(argb->InitTexture(1, 1, kTexFormatARGB32));
    ASSERT_TRUE(ImageDecodeIntoTexture(*argb, png.data(), png.size()));
    EXPECT_EQ(std::vector<uint8_t>(argb->GetRawImageData() + 4, argb->GetRawImageData() + 8),
              (std::vector<uint8_t>{0x80, 0xff, 0, 0}));
}

TEST_F(Texture2DTest, BadDataIsRefusedAndLeavesTheTextureAsItWas)
{
    const std::vector<uint8_t> png = ColumnPng({0x11223344u, 0x55667788u, 0x99aabbccu});
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    Texture2D* texture = CreateTexture2DObject();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32));
    EXPECT_FALSE(ImageDecodeIntoTexture(*texture, nullptr, 10));
    EXPECT_FALSE(ImageDecodeIntoTexture(*texture, png.data(), 0));
    EXPECT_FALSE(ImageDecodeIntoTexture(*texture, garbage.data(), garbage.size()));
    EXPECT_FALSE(ImageDecodeIntoTexture(*texture, truncated.data(), truncated.size()));
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 4);
}
} // namespace
