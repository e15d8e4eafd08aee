#include "Runtime/GfxDevice/RenderSurface.h"

#include <GLES3/gl3.h>
#include <cstdio>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Texture ids in use and the GL texture of each, indexed by id (id 0 is never handed out).
constexpr uint32_t kTextureIDSlots = kMaxTextureID + 1;
uint32_t* s_TextureIDs = nullptr;
uint8_t* s_TextureIDUsed = nullptr;
uint32_t s_NextTextureID = 1;

RenderSurfaceBase* s_ActiveColor = nullptr;
RenderSurfaceBase* s_ActiveDepth = nullptr;

void EnsureTextureIDTables()
{
    if (s_TextureIDs != nullptr)
        return;
    s_TextureIDs = static_cast<uint32_t*>(DAVOR_MALLOC(kMemGfxDevice, sizeof(uint32_t) * kTextureIDSlots));
    s_TextureIDUsed = static_cast<uint8_t*>(DAVOR_MALLOC(kMemGfxDevice, kTextureIDSlots));
    for (uint32_t i = 0; i < kTextureIDSlots; ++i)
    {
        s_TextureIDs[i] = 0;
        s_TextureIDUsed[i] = 0;
    }
}

bool TextureIDInRange(uint32_t textureID)
{
    if (textureID <= kMaxTextureID)
        return true;
    char message[128];
    snprintf(message, sizeof(message), "Resource ID out of range in %s: %u (max is %u)", "GetResource", textureID,
             kMaxTextureID);
    ErrorString(message);
    return false;
}
} // namespace

uint32_t CreateTextureID()
{
    EnsureTextureIDTables();
    for (uint32_t tried = 0; tried < kMaxTextureID; ++tried)
    {
        const uint32_t id = s_NextTextureID;
        s_NextTextureID = s_NextTextureID == kMaxTextureID ? 1 : s_NextTextureID + 1;
        if (s_TextureIDUsed[id] == 0)
        {
            s_TextureIDUsed[id] = 1;
            s_TextureIDs[id] = 0;
            return id;
        }
    }
    ErrorString("Every texture id is in use");
    return 0;
}

void ReleaseTextureID(uint32_t textureID)
{
    if (textureID == 0 || !TextureIDInRange(textureID) || s_TextureIDUsed == nullptr)
        return;
    s_TextureIDUsed[textureID] = 0;
    s_TextureIDs[textureID] = 0;
}

uint32_t GetTextureIDResource(uint32_t textureID)
{
    if (!TextureIDInRange(textureID) || s_TextureIDs == nullptr)
        return 0;
    return s_TextureIDs[textureID];
}

void SetTextureIDResource(uint32_t textureID, uint32_t glTexture)
{
    if (textureID == 0 || !TextureIDInRange(textureID))
        return;
    EnsureTextureIDTables();
    s_TextureIDUsed[textureID] = 1;
    s_TextureIDs[textureID] = glTexture;
}

RenderSurfaceBase* CreateOrUpdateGLESRenderSurface(RenderSurfaceBase* surface, bool colorSurface, uint32_t textureID,
                                                   uint32_t glTexture, uint32_t glRenderbuffer, uint32_t internalFormat,
                                                   const RenderBufferDesc& desc)
{
    if (surface == nullptr)
        surface = DAVOR_NEW(RenderSurfaceBase, kMemGfxDevice)();
    surface->textureID = textureID;
    surface->width = static_cast<uint16_t>(desc.width);
    surface->height = static_cast<uint16_t>(desc.height);
    surface->depth = desc.depth;
    surface->samples = desc.samples;
    surface->colorSurface = colorSurface;
    surface->isDisplayBuffer = desc.isDisplayBuffer != 0;
    surface->glTexture = glTexture;
    surface->glRenderbuffer = glRenderbuffer;
    surface->format = internalFormat;
    if (textureID != 0 && glTexture != 0)
        SetTextureIDResource(textureID, glTexture);
    return surface;
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (s_ActiveColor == surface)
        s_ActiveColor = nullptr;
    if (s_ActiveDepth == surface)
        s_ActiveDepth = nullptr;
    DAVOR_DELETE(surface, kMemGfxDevice);
}

void RegisterSurfaceFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (color != nullptr)
        color->framebuffer = framebuffer;
    if (depth != nullptr)
        depth->framebuffer = framebuffer;
}

bool SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr && !color->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
        return false;
    }
    if (depth != nullptr && depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return false;
    }
    s_ActiveColor = color;
    s_ActiveDepth = depth;
    if (color != nullptr)
    {
        // Both bindings: the older API has no separate draw binding.
        glBindFramebuffer(GL_FRAMEBUFFER, color->framebuffer);
        glViewport(0, 0, color->width, color->height);
    }
    return true;
}

RenderSurfaceBase* GetActiveColorSurface()
{
    return s_ActiveColor;
}

RenderSurfaceBase* GetActiveDepthSurface()
{
    return s_ActiveDepth;
}
