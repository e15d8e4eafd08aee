#include "Platform/Metal/Metal.h"

void* MTLCreateSystemDefaultDevice()
{
    return nullptr;
}

void* MTLDeviceNewTexture(void* device, const MTLTextureDescriptor&)
{
    // Textures only come from a device, and this system has none.
    (void)device;
    return nullptr;
}

bool MTLDeviceSupportsTextureSampleCount(void* device, uint32_t sampleCount)
{
    return device != nullptr && (sampleCount == 1 || sampleCount == 2 || sampleCount == 4);
}

void MTLReleaseObject(void*)
{
}
