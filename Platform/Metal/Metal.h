// The GPU interface of the other rendering API, as far as the shell touches it: the system device
// lookup (there is none on this system, so every caller takes the GL path), texture descriptions,
// and texture creation that yields nothing without a device. See this folder's README.
#pragma once

#include <cstdint>

enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatBGR10_XR = 554,
    MTLPixelFormatBGR10_XR_sRGB = 555,
};

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
};

inline constexpr uint32_t MTLTextureUsageShaderReadRenderTarget = 5;
inline constexpr uint32_t MTLStorageModePrivate = 2;
inline constexpr uint32_t MTLStorageModeMemoryless = 3;
inline constexpr uint32_t MTLPurgeableStateEmpty = 4;

struct MTLTextureDescriptor
{
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t arrayLength = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t usage = 1;
    uint32_t storageMode = MTLStorageModePrivate;
};

// The system's default device: null here.
void* MTLCreateSystemDefaultDevice();
// A texture of the description made by device; null without a device.
void* MTLDeviceNewTexture(void* device, const MTLTextureDescriptor& descriptor);
bool MTLDeviceSupportsTextureSampleCount(void* device, uint32_t sampleCount);
void MTLReleaseObject(void* object);
