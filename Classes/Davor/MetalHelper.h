// The Metal side of a display surface: layer set-up, the drawable proxy, target, MSAA, depth and
// stencil textures, their engine render surfaces and the per-display frame start, present and frame
// end. The descriptions are exact; without a Metal device no texture or drawable ever exists.
#pragma once

#include <cstdint>

#include "Classes/Davor/DisplaySurface.h"
#include "Platform/Metal/Metal.h"

void InitRenderingMTL();
bool GetMsaaSupportedMTL();

uint32_t SurfaceColorFormatMTL(const DavorDisplaySurfaceMTL* surface);
// Samples a texture gets: the count asked for, or 4 when the device does not support it.
uint32_t SurfaceSampleCountMTL(const DavorDisplaySurfaceMTL* surface);

MTLTextureDescriptor ProxyTextureDescriptorMTL(const DavorDisplaySurfaceMTL* surface);
MTLTextureDescriptor TargetColorDescriptorMTL(const DavorDisplaySurfaceMTL* surface);
MTLTextureDescriptor TargetMsaaDescriptorMTL(const DavorDisplaySurfaceMTL* surface);
MTLTextureDescriptor DepthDescriptorMTL(const DavorDisplaySurfaceMTL* surface);
MTLTextureDescriptor StencilDescriptorMTL(const DavorDisplaySurfaceMTL* surface);

void CreateSystemBuffersMTL(DavorDisplaySurfaceMTL* surface);
void DestroySystemBuffersMTL(DavorDisplaySurfaceMTL* surface);
void CreateTargetBuffersMTL(DavorDisplaySurfaceMTL* surface);
void DestroyTargetBuffersMTL(DavorDisplaySurfaceMTL* surface);
void CreateDepthBuffersMTL(DavorDisplaySurfaceMTL* surface);
void DestroyDepthBuffersMTL(DavorDisplaySurfaceMTL* surface);
void CreateEngineBuffersMTL(DavorDisplaySurfaceMTL* surface);
void DestroyEngineBuffersMTL(DavorDisplaySurfaceMTL* surface);
void StartFrameRenderingMTL(DavorDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(DavorDisplaySurfaceMTL* surface);
void PreparePresentMTL(DavorDisplaySurfaceMTL* surface);
void PresentMTL(DavorDisplaySurfaceMTL* surface);
void PresentSecondaryDisplayMTL(DavorDisplaySurfaceMTL* surface);
// The drawable's texture of the surface, acquired on first need; null when none can be had.
void* ShellSurfaceDrawableTexture(DavorDisplaySurfaceMTL* surface);
