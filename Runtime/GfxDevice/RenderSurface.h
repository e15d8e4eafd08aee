// Engine render surfaces: what the engine draws colour or depth into, described by size and
// samples and backed by a GL texture or renderbuffer (or nothing, for an empty surface), with the
// texture ids the engine names textures by and the framebuffer each colour/depth pair is drawn through.
#pragma once

#include <cstdint>

struct RenderBufferDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t samples = 1;
    uint32_t isDisplayBuffer = 1;
};

// Texture ids are 32-bit and at most this value.
inline constexpr uint32_t kMaxTextureID = 0xFFFFF;
// Format code of a surface without a GPU buffer.
inline constexpr uint32_t kEmptySurfaceFormat = 64;

struct RenderSurfaceBase
{
    uint32_t textureID = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t depth = 1;
    uint32_t samples = 1;
    bool colorSurface = true;
    bool isDisplayBuffer = false;
    // GL names behind the surface (0 when none) and the GL internal format (or kEmptySurfaceFormat).
    uint32_t glTexture = 0;
    uint32_t glRenderbuffer = 0;
    uint32_t format = 0;
    // The framebuffer this surface is drawn through, once registered with a partner surface.
    uint32_t framebuffer = 0;
    // Metal: the texture, its resolve texture and the display surface record whose drawable it
    // stands for (kept here only; there is no Metal device on this system).
    void* metalTexture = nullptr;
    void* resolveTexture = nullptr;
    void* stencilTexture = nullptr;
    void* owner = nullptr;
};

// A new texture id not in use; 0 when every id is taken.
uint32_t CreateTextureID();
void ReleaseTextureID(uint32_t textureID);
// The GL texture registered under an id; 0 for none. Ids above kMaxTextureID are refused with
// "Resource ID out of range in GetResource: <id> (max is 1048575)".
uint32_t GetTextureIDResource(uint32_t textureID);
void SetTextureIDResource(uint32_t textureID, uint32_t glTexture);

// Creates (surface null) or updates an engine surface over a GL texture or renderbuffer.
RenderSurfaceBase* CreateOrUpdateGLESRenderSurface(RenderSurfaceBase* surface, bool colorSurface, uint32_t textureID,
                                                   uint32_t glTexture, uint32_t glRenderbuffer, uint32_t internalFormat,
                                                   const RenderBufferDesc& desc);
void DestroyRenderSurface(RenderSurfaceBase* surface);

// Records that the colour/depth pair is drawn through the GL framebuffer.
void RegisterSurfaceFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);

// Makes the pair the render target: binds the colour surface's framebuffer and sets the viewport.
// Refuses a depth surface as colour or a colour surface as depth.
bool SetRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth);
RenderSurfaceBase* GetActiveColorSurface();
RenderSurfaceBase* GetActiveDepthSurface();
