// Texture2D: a two-dimensional image object with its size, texture format and pixel bytes, made
// at run time and filled from encoded PNG data. Only what run-time image creation needs for now;
// GPU upload, mipmaps and the serialized form belong to the texture system that extends it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

enum TextureFormat : int32_t
{
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
};

// Bytes of one pixel; 0 for a format this layer does not hold.
int32_t GetBytesPerPixel(int32_t format);

class Texture2D : public NamedObject
{
    DAVOR_DECLARE_OBJECT_CLASS(Texture2D, NamedObject)
public:
    enum InitFlags : uint32_t
    {
        kNoMipmaps = 0,
        kMipmapMask = 1,
    };

    Texture2D(MemLabelId label, CreationMode mode);

    // Sets the texture up with cleared pixels: false (texture left as it was) for a size below 1,
    // an image count other than 1, a format this layer does not hold, mipmaps, a native texture,
    // or a size whose pixels would not fit in memory.
    bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags = kNoMipmaps, int32_t imageCount = 1,
                     intptr_t nativeTexture = -1);

    int32_t GetDataWidth() const { return m_Width; }
    int32_t GetDataHeight() const { return m_Height; }
    int32_t GetTextureFormat() const { return m_Format; }
    int32_t GetImageCount() const { return m_Width > 0 ? 1 : 0; }
    bool HasMipMap() const { return false; }
    // Rows from the bottom of the image up, each width × bytes-per-pixel long.
    const uint8_t* GetRawImageData() const { return m_Pixels.data(); }
    uint8_t* GetRawImageData() { return m_Pixels.data(); }
    size_t GetRawImageDataSize() const { return m_Pixels.size(); }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = kTexFormatARGB32;
    dynamic_array<uint8_t> m_Pixels;
};

// A new texture object with an instance ID, reset and awake; empty until InitTexture.
Texture2D* CreateTexture2DObject();

// Decodes PNG data into the texture, which takes the image's size and keeps its format (ARGB32
// when it has none this layer holds). False, with the texture unchanged, for null, empty or
// undecodable data. `options` is reserved for the texture system (pass 0).
bool ImageDecodeIntoTexture(Texture2D& texture, const void* data, size_t length, uint32_t options = 0);

// Registers the engine class (module "Core"), before the type registry is initialized; false when
// it could not be registered (already registered, or its ClassID taken).
bool RegisterTexture2DClass();

// Registers the script class "Texture2D" of "DavorEngine" (in the core module's assembly, derived
// from its "Object"), once; before the domain-load step so the native type tables map to it.
// False when the core module's "Object" class is not registered.
bool RegisterTexture2DScriptClass();
