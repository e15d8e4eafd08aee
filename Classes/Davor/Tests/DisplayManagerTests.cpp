#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

#include "Classes/Davor/DisplayHooks.h"
#include "Classes/Davor/Tests/DisplaySurfaceTestFixture.h"

namespace
{
std::vector<UIScreen*> s_EngineList;
std::vector<std::string> s_Logged;

void RecordLog(const LogEntry& entry, LogType, bool)
{
    s_Logged.push_back(entry.message);
}
std::vector<DisplayConnection*> s_Invalidated;

void RecordList(UIScreen* const* screens, uint32_t count)
{
    s_EngineList.assign(screens, screens + count);
}

void RecordInvalidated(DisplayConnection* display)
{
    s_Invalidated.push_back(display);
}

class DisplayManagerTest : public HeadlessDisplay
{
protected:
    void SetUp() override
    {
        s_EngineList.clear();
        s_Invalidated.clear();
        GetDisplayHooks().updateDisplayList = RecordList;
        GetDisplayHooks().invalidateDisplaySize = RecordInvalidated;
    }
    void TearDown() override
    {
        for (UIScreen* screen : m_External)
            UIScreen::Disconnect(screen);
        HeadlessDisplay::TearDown();
        GetDisplayHooks() = DisplayHooks();
    }
    UIScreen* Plug(int32_t width = 64, int32_t height = 32)
    {
        m_External.push_back(UIScreen::Connect(width, height, 1.0));
        return m_External.back();
    }
    void Unplug(UIScreen* screen)
    {
        std::erase(m_External, screen);
        UIScreen::Disconnect(screen);
    }
    std::vector<UIScreen*> m_External;
};
} // namespace

TEST_F(DisplayManagerTest, ScreensConnectAndDisconnect)
{
    ASSERT_TRUE(Start(3, 16, 16));
    EXPECT_EQ(1u, ShellDisplayCount());
    UIScreen* external = Plug();
    EXPECT_EQ(2u, ShellDisplayCount());
    ASSERT_TRUE(DisplayManager::Instance()->DisplayAvailable(external));
    EXPECT_EQ((std::vector<UIScreen*>{UIScreen::MainScreen(), external}), s_EngineList);
    // A new connection has no window, view or surface until its extent is asked for.
    DisplayConnection* connection = DisplayManager::Instance()->Display(external);
    EXPECT_EQ(nullptr, connection->GetView());
    EXPECT_EQ(nullptr, connection->GetSurface());
    EXPECT_EQ(2, external->overscanCompensation);

    int32_t width = 0, height = 0;
    ShellDisplayRenderingExtent(external, &width, &height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);
    ASSERT_NE(nullptr, connection->GetWindow());
    EXPECT_FALSE(connection->GetWindow()->hidden);
    ASSERT_NE(nullptr, connection->GetSurfaceGLES());
    EXPECT_NE(0u, connection->GetSurfaceGLES()->systemFramebuffer);
    // The main display's context is current afterwards.
    EXPECT_EQ(ShellMainDisplayGLESContext(), EAGLContext::CurrentContext());
    EXPECT_NE(s_Invalidated.end(), std::find(s_Invalidated.begin(), s_Invalidated.end(), connection));

    Unplug(external);
    EXPECT_EQ(1u, ShellDisplayCount());
    EXPECT_FALSE(DisplayManager::Instance()->DisplayAvailable(external));
    EXPECT_EQ((std::vector<UIScreen*>{UIScreen::MainScreen()}), s_EngineList);
}

TEST_F(DisplayManagerTest, EngineListHoldsAtMostEightScreensMainFirst)
{
    ASSERT_TRUE(Start(3, 16, 16));
    for (int i = 0; i < 9; ++i)
        Plug();
    EXPECT_EQ(10u, ShellDisplayCount());
    DisplayManager::Instance()->UpdateDisplayListCacheInDavor();
    ASSERT_EQ(8u, s_EngineList.size());
    EXPECT_EQ(UIScreen::MainScreen(), s_EngineList[0]);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(m_External[i - 1], s_EngineList[i]);
}

TEST_F(DisplayManagerTest, ExtentsOfUnknownScreensLeaveTheOutputs)
{
    ASSERT_TRUE(Start(3, 16, 16));
    UIScreen* gone = Plug();
    Unplug(gone);
    int32_t width = -7, height = -9;
    ShellDisplaySystemExtent(nullptr, &width, &height);
    ShellDisplayRenderingExtent(nullptr, &width, &height);
    EXPECT_EQ(-7, width);
    EXPECT_EQ(-9, height);
}

TEST_F(DisplayManagerTest, PresentReachesEveryDisplayWithASurface)
{
    ASSERT_TRUE(Start(3, 16, 16));
    Main()->RecreateSurface(Request());
    UIScreen* first = Plug();
    UIScreen* second = Plug();
    int32_t width = 0, height = 0;
    ShellDisplaySystemExtent(first, &width, &height);
    DisplayManager::Instance()->Present();
    DisplayManager::Instance()->Present();
    EXPECT_EQ(2u, Surface()->eaglLayer->GetPresentedFrameCount());
    EXPECT_EQ(2u, DisplayManager::Instance()->Display(first)->GetSurfaceGLES()->eaglLayer->GetPresentedFrameCount());
    EXPECT_EQ(nullptr, DisplayManager::Instance()->Display(second)->GetSurface());
    int visited = 0;
    DisplayManager::Instance()->EnumerateNonMainDisplays(
        [&](DisplayConnection* display)
        {
            EXPECT_NE(Main(), display);
            ++visited;
        });
    EXPECT_EQ(1, visited);
}

TEST_F(DisplayManagerTest, MainScreenViewIsAdoptedNotCreated)
{
    ASSERT_TRUE(Start(3, 20.4, 10.6, 2.0));
    EXPECT_EQ(40.0, Main()->GetScreenWidth());
    EXPECT_EQ(22.0, Main()->GetScreenHeight());
    s_Logged.clear();
    RegisterLogCallback(RecordLog);
    Main()->CreateView(true);
    DisplayManager::Initialize();
    UnregisterLogCallback(RecordLog);
    EXPECT_EQ(m_View, Main()->GetView());
    EXPECT_EQ(
        (std::vector<std::string>{"DisplayConnection for mainScreen should be created with createWithWindow:andView:",
                                  "[DisplayManager Initialize] called after creating handler"}),
        s_Logged);
}

TEST_F(DisplayManagerTest, ScreenScaleFollowsTheEngineOverride)
{
    ASSERT_TRUE(Start(3, 16, 16));
    UIScreen* screen = Plug();
    screen->nativeScale = 0.0;
    EXPECT_EQ(1.0f, ShellScreenScale(screen));
    screen->nativeScale = 2.0;
    EXPECT_EQ(2.0f, ShellScreenScale(screen));
    GetDisplayHooks().contentScaleForScreen = [](UIScreen*) { return 1.5f; };
    EXPECT_EQ(1.5f, ShellScreenScale(screen));
    GetDisplayHooks().contentScaleForScreen = [](UIScreen*) { return -1.0f; };
    EXPECT_EQ(2.0f, ShellScreenScale(screen));
    EXPECT_EQ(60, ShellMainScreenMaxFramerate());
}

TEST(SurfaceRebuildRule, WhatChangesRebuildWhat)
{
    DavorDisplaySurfaceBase surface = {};
    SurfaceRequest request = {};
    request.renderWidth = 0;
    request.renderHeight = 0;
    SurfaceRebuild first = ApplySurfaceRequest(surface, request, 100, 50, true, false);
    EXPECT_TRUE(first.systemBuffers && first.targetBuffers && first.depthBuffers && first.engineBuffers);
    EXPECT_EQ(100u, surface.targetWidth);
    EXPECT_EQ(50u, surface.targetHeight);

    struct Case
    {
        const char* name;
        SurfaceRequest request;
        uint32_t layerWidth;
        bool msaaAllowed;
        SurfaceRebuild expected;
    };
    auto with = [](auto change)
    {
        SurfaceRequest r = {};
        change(r);
        return r;
    };
    const Case cases[] = {
        {"nothing changed", with([](SurfaceRequest&) {}), 100, true, {false, false, false, false}},
        {"layer resized", with([](SurfaceRequest&) {}), 120, true, {true, true, true, true}},
        {"render size", with([](SurfaceRequest& r) { r.renderWidth = 50; }), 100, true, {false, true, true, true}},
        {"samples", with([](SurfaceRequest& r) { r.sampleCount = 4; }), 100, true, {false, true, true, true}},
        {"samples, MSAA not allowed",
         with([](SurfaceRequest& r) { r.sampleCount = 4; }),
         100,
         false,
         {false, false, false, false}},
        {"video cache",
         with([](SurfaceRequest& r) { r.useVideoTextureCache = 1; }),
         100,
         true,
         {false, true, false, true}},
        {"no depth", with([](SurfaceRequest& r) { r.noDepthAndStencil = 1; }), 100, true, {false, false, true, true}},
        {"memoryless depth",
         with([](SurfaceRequest& r) { r.depthMemoryless = 1; }),
         100,
         true,
         {false, false, true, true}},
        {"sRGB only", with([](SurfaceRequest& r) { r.srgbOutput = 1; }), 100, true, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DavorDisplaySurfaceBase copy = surface;
        const SurfaceRebuild rebuild = ApplySurfaceRequest(copy, c.request, c.layerWidth, 50, c.msaaAllowed, true);
        EXPECT_EQ(c.expected.systemBuffers, rebuild.systemBuffers);
        EXPECT_EQ(c.expected.targetBuffers, rebuild.targetBuffers);
        EXPECT_EQ(c.expected.depthBuffers, rebuild.depthBuffers);
        EXPECT_EQ(c.expected.engineBuffers, rebuild.engineBuffers);
        if (!c.msaaAllowed)
        {
            EXPECT_EQ(0, copy.sampleCount);
        }
    }
}

TEST(SurfaceRebuildRule, RenderSizeBackToTheLayerRebuildsTheTarget)
{
    DavorDisplaySurfaceBase surface = {};
    SurfaceRequest request = {};
    request.renderWidth = 40;
    request.renderHeight = 20;
    ApplySurfaceRequest(surface, request, 100, 50, true, false);
    request.renderWidth = -1;
    request.renderHeight = -1;
    const SurfaceRebuild rebuild = ApplySurfaceRequest(surface, request, 100, 50, true, true);
    EXPECT_TRUE(rebuild.targetBuffers);
    EXPECT_EQ(100u, surface.targetWidth);
    EXPECT_EQ(50u, surface.targetHeight);
}
