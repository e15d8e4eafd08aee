#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "Classes/Davor/Tests/DisplaySurfaceTestFixture.h"
#include "PlatformDependent/iPhonePlayer/DisplayRenderSurfaces.h"

namespace
{
bool HaveProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}
} // namespace

using GlesWindow = HeadlessDisplay;

// Runs itself again under a virtual X server; the second run opens the window.
TEST_F(GlesWindow, FramesAreShownInARealWindow)
{
    if (getenv("DAVOR_WINDOW_TEST_CHILD") == nullptr)
    {
        if (!HaveProgram("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed";
        const std::string command = "DAVOR_WINDOW_TEST_CHILD=1 SDL_VIDEODRIVER=x11 xvfb-run -a /proc/" +
                                    std::to_string(getpid()) +
                                    "/exe --gtest_filter=GlesWindow.FramesAreShownInARealWindow";
        EXPECT_EQ(0, system(command.c_str()));
        return;
    }

    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_STREQ("x11", SDL_GetCurrentVideoDriver());
    SDL_Window* window = SDL_CreateWindow("davor", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
    ASSERT_NE(nullptr, window) << SDL_GetError();

    ASSERT_TRUE(Start(3, 64, 48));
    static_cast<CAEAGLLayer*>(m_View->GetLayer())->SetWindow(window);
    Main()->RecreateSurface(Request(1, 32, 24));
    for (int frame = 0; frame < 3; ++frame)
    {
        GLContextScope scope(Surface());
        ASSERT_TRUE(SetEngineRenderTarget(Surface()->engineColorBuffer, Surface()->engineDepthBuffer));
        glClearColor(0.0f, frame * 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    Main()->Present();
    Main()->Present();
    EXPECT_NE(nullptr, Surface()->eaglLayer->GetNativeSurface());
    EXPECT_EQ(2u, Surface()->eaglLayer->GetPresentedFrameCount());
    // The present leaves the surface context current and the GL state usable.
    EXPECT_EQ(Surface()->eaglContext, EAGLContext::CurrentContext());
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    TearDown();
    m_View = nullptr;
    m_Window = nullptr;
    SDL_DestroyWindow(window);
    SDL_Quit();
}
