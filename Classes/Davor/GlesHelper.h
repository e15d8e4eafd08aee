// The GL side of a display surface: framebuffers, renderbuffers and textures of the layer-backed,
// target, MSAA and depth buffers, their engine render surfaces, and the end-of-frame work before the
// layer's colour renderbuffer is presented (resolve, frame capture, blit to the layer, discards).
#pragma once

#include <cstdint>

#include "Classes/Davor/DisplaySurface.h"

class EAGLContext;

inline constexpr uint32_t kGLColorInternalFormat = 0x8058;        // RGBA8
inline constexpr uint32_t kGLDepthStencilInternalFormat = 0x88F0; // DEPTH24_STENCIL8
inline constexpr uint32_t kGLDepthInternalFormat = 0x81A6;        // DEPTH_COMPONENT24

// Features found at graphics start (all true on GL ES 3).
struct GLESSurfaceFeatures
{
    bool discardSupported;
    bool msaaSupported;
    bool packedDepthStencilSupported;
};
const GLESSurfaceFeatures& GetGLESSurfaceFeatures();
// For a device whose features are known otherwise (tests of the older API's paths).
void SetGLESSurfaceFeatures(const GLESSurfaceFeatures& features);

// Once, when graphics has started; stops the process when the API is not a GL one.
void InitRenderingGLES();

// How multisampled storage is allocated on a context: the core call (API above 2), the multisample
// extension's call (API 2 with that extension), or none.
enum MultisampleStorage : int32_t
{
    kMultisampleStorageNone = 0,
    kMultisampleStorageCore = 1,
    kMultisampleStorageExtension = 2,
};
MultisampleStorage ChooseMultisampleStorage(int32_t contextAPI, bool msaaSupported);

// Makes a context current for a scope and reports it to the GL device; the previous one comes back
// at the end. Nothing at all for a Metal record.
class GLContextScope
{
public:
    explicit GLContextScope(EAGLContext* context);
    explicit GLContextScope(const DavorDisplaySurfaceBase* surface);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    void Enter(EAGLContext* context);

    EAGLContext* m_Previous = nullptr;
    EAGLContext* m_Context = nullptr;
    bool m_Active = false;
};

void CreateSystemBuffersGLES(DavorDisplaySurfaceGLES* surface);
void DestroySystemBuffersGLES(DavorDisplaySurfaceGLES* surface);
void CreateTargetBuffersGLES(DavorDisplaySurfaceGLES* surface);
void DestroyTargetBuffersGLES(DavorDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(DavorDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(DavorDisplaySurfaceGLES* surface);
void CreateEngineBuffersGLES(DavorDisplaySurfaceGLES* surface);
void DestroyEngineBuffersGLES(DavorDisplaySurfaceGLES* surface);
void PreparePresentGLES(DavorDisplaySurfaceGLES* surface);
void PresentGLES(DavorDisplaySurfaceGLES* surface);
void StartFrameRenderingGLES(DavorDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(DavorDisplaySurfaceGLES* surface);
