// A headless GL ES display for the surface tests: the selected API, the probing context, the main
// display adopting a window and a view over an offscreen GL layer of the given point size.
#pragma once

#include <gtest/gtest.h>

#include "Classes/Davor/DisplayManager.h"
#include "Classes/Davor/GlesHelper.h"
#include "Classes/Davor/RenderingAPI.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/GLESContext.h"
#include "Runtime/Graphics/ScreenshotCapture.h"

class HeadlessDisplay : public ::testing::Test
{
protected:
    // api 2 or 3; the layer is width x height points at the scale.
    bool Start(int32_t api, double width, double height, double scale = 1.0)
    {
        EAGLContext* probe = EAGLContext::Create(api);
        if (probe == nullptr)
            return false;
        ShellSetSelectedRenderingAPI(api);
        ShellSetGLESContext(probe);
        m_Window = new UIWindow(width, height);
        m_View = new UIView(kCALayerEAGL);
        m_View->SetBounds(width, height);
        m_View->SetContentScaleFactor(scale);
        Main()->CreateWithWindow(m_Window, m_View);
        GLESCreateMasterContext();
        InitRenderingGLES();
        return true;
    }

    static DisplayConnection* Main() { return DisplayManager::Instance()->GetMainDisplay(); }
    static DavorDisplaySurfaceGLES* Surface() { return Main()->GetSurfaceGLES(); }

    static SurfaceRequest Request(int32_t samples = 1, int32_t width = -1, int32_t height = -1)
    {
        SurfaceRequest request = {};
        request.sampleCount = samples;
        request.renderWidth = width;
        request.renderHeight = height;
        return request;
    }

    void TearDown() override
    {
        SetScreenshotCaptureFolder(nullptr);
        DisplayManager::Destroy();
        EAGLContext::SetCurrentContext(nullptr);
        ShellSetGLESContext(nullptr);
        GLESResetContextState();
        ShellSetSelectedRenderingAPI(apiNone);
        delete m_View;
        delete m_Window;
    }

    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
};
