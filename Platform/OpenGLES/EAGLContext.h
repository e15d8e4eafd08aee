// Rendering contexts of the embedded GL API for the shell's display code: a context per API level
// sharing objects with another, one current context per thread, layer-backed renderbuffer storage
// and the present of such a renderbuffer. Runs over EGL (Mesa); see this folder's README.
#pragma once

#include <cstdint>

class CAEAGLLayer;

enum EAGLRenderingAPI : int32_t
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLContext
{
public:
    // A new context of the API level sharing objects with shareWith (which may be null); null when
    // the system cannot make one.
    static EAGLContext* Create(int32_t api, EAGLContext* shareWith = nullptr);
    static void Release(EAGLContext* context);

    // Makes the context current on the calling thread (null: none). False when it could not be.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    int32_t GetAPI() const { return m_API; }

    // Gives the bound renderbuffer storage of the layer's pixel size backing the layer; a null
    // layer takes the storage away from it again.
    bool RenderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer);
    // Hands the bound renderbuffer's contents to the layer that backs it: shown in the layer's
    // window when it has one. False when the renderbuffer backs no layer.
    bool PresentRenderbuffer(uint32_t target);

    void* GetNativeContext() const { return m_Context; }

private:
    EAGLContext() = default;

    int32_t m_API = 0;
    void* m_Context = nullptr;
    // The renderbuffer each layer took storage for, for the present.
    static constexpr int kMaxLayers = 16;
    struct LayerBacking
    {
        uint32_t renderbuffer;
        CAEAGLLayer* layer;
    };
    LayerBacking m_Backings[kMaxLayers] = {};
    uint32_t m_PresentFramebuffer = 0;
};

// The EGL display every context lives on: the X11 one when the SDL video driver is x11 (so layers
// of windows can show their frames), otherwise a surfaceless one. Null when EGL does not start.
void* EAGLNativeDisplay();
// The config window surfaces and contexts use (null for configless contexts).
void* EAGLNativeConfig();
