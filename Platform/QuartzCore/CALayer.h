// Layers behind the shell's views: a size in points with a content scale, and the two kinds the
// display code renders into (a GL-backed layer whose frames can be shown in an SDL window, and a
// Metal layer that holds its settings but never has drawables here). See this folder's README.
#pragma once

#include <cstdint>

struct SDL_Window;

enum CALayerKind : int32_t
{
    kCALayerPlain = 0,
    kCALayerEAGL = 1,
    kCALayerMetal = 2,
};

class CALayer
{
public:
    explicit CALayer(CALayerKind kind = kCALayerPlain) : m_Kind(kind) {}
    virtual ~CALayer() = default;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    CALayerKind GetKind() const { return m_Kind; }

    // Bounds in points.
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
    double contentsScale = 1.0;
    bool opaque = false;

private:
    CALayerKind m_Kind;
};

// The layer whose storage a GL renderbuffer takes (EAGLContext::RenderbufferStorageFromDrawable).
class CAEAGLLayer : public CALayer
{
public:
    CAEAGLLayer() : CALayer(kCALayerEAGL) {}
    ~CAEAGLLayer() override;

    // Drawable properties.
    bool retainedBacking = true;
    const char* colorFormat = "EAGLColorFormatRGBA8";

    // The window the layer's frames are shown in, or null for an offscreen layer.
    void SetWindow(SDL_Window* window) { m_Window = window; }
    SDL_Window* GetWindow() const { return m_Window; }

    // The layer's pixel size: bounds times the content scale, whole pixels.
    int32_t GetPixelWidth() const;
    int32_t GetPixelHeight() const;

    // Frames presented to the layer so far.
    uint32_t GetPresentedFrameCount() const { return m_PresentedFrames; }
    void NotePresented() { ++m_PresentedFrames; }

    // The window surface the frames are shown through, made on first present (EGLSurface).
    void* GetNativeSurface() const { return m_NativeSurface; }
    void SetNativeSurface(void* surface) { m_NativeSurface = surface; }

private:
    SDL_Window* m_Window = nullptr;
    void* m_NativeSurface = nullptr;
    uint32_t m_PresentedFrames = 0;
};

// Settings of a Metal layer. No Metal device exists on this system, so it never has a drawable.
class CAMetalLayer : public CALayer
{
public:
    CAMetalLayer() : CALayer(kCALayerMetal) {}

    void* device = nullptr;
    uint32_t pixelFormat = 80;
    bool framebufferOnly = true;
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;

    // The next drawable: none without a device.
    void* NextDrawable() { return nullptr; }
};
