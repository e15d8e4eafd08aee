#include "Platform/QuartzCore/CALayer.h"

#include <EGL/egl.h>

#include "Platform/OpenGLES/EAGLContext.h"

CAEAGLLayer::~CAEAGLLayer()
{
    if (m_NativeSurface != nullptr)
        eglDestroySurface(static_cast<EGLDisplay>(EAGLNativeDisplay()), static_cast<EGLSurface>(m_NativeSurface));
}

int32_t CAEAGLLayer::GetPixelWidth() const
{
    return static_cast<int32_t>(boundsWidth * static_cast<float>(contentsScale));
}

int32_t CAEAGLLayer::GetPixelHeight() const
{
    return static_cast<int32_t>(boundsHeight * static_cast<float>(contentsScale));
}
