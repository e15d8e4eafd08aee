#include "Classes/PluginBase/RenderPluginDelegate.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
struct Recording : RenderPluginDelegate
{
    explicit Recording(uint32_t operations) : operations(operations) {}
    uint32_t ImplementedOperations() const override { return operations; }
    void MainDisplayInited(DavorDisplaySurfaceBase* surface) override
    {
        calls += "inited ";
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnFrameResolved() override { calls += "resolved "; }
    void OnAfterMainDisplaySurfaceRecreate() override { calls += "recreated "; }
    void DidBecomeActive(const Notification&) override { calls += "active "; }
    void WillTerminate(const Notification&) override { calls += "terminate "; }
    uint32_t operations;
    std::string calls;
};

TEST(RenderPluginDelegate, ArrayDelegatePassesOnlyWhatEachElementImplements)
{
    Recording frameOnly(RenderPluginDelegate::kFrameResolved);
    Recording both(RenderPluginDelegate::kFrameResolved | RenderPluginDelegate::kMainDisplayInited | RenderPluginDelegate::kAfterSurfaceRecreate);
    RenderPluginArrayDelegate array;
    dynamic_array<RenderPluginDelegate*> delegates(kMemTempAlloc);
    delegates.push_back(&frameOnly);
    delegates.push_back(&both);
    array.SetDelegateArray(delegates);

    auto* surface = reinterpret_cast<DavorDisplaySurfaceBase*>(0x1000);
    array.MainDisplayInited(surface);
    array.OnFrameResolved();
    array.OnAfterMainDisplaySurfaceRecreate();

    EXPECT_EQ(surface, array.GetMainDisplaySurface());
    EXPECT_EQ("resolved ", frameOnly.calls);
    EXPECT_EQ(nullptr, frameOnly.GetMainDisplaySurface());
    EXPECT_EQ("inited resolved recreated ", both.calls);
    EXPECT_EQ(surface, both.GetMainDisplaySurface());
    EXPECT_FALSE(array.Answers(RenderPluginDelegate::kDidFinishLaunching));
    NotificationCenter::Default().RemoveAll();
}

TEST(RenderPluginDelegate, DelegateFollowsTheLifecycleItAnswersAfterTheDisplayIsReady)
{
    struct NoDelegate : UIApplicationDelegate
    {
    } appDelegate;
    UIApplication& app = UIApplication::Shared();
    app.Reset();
    Recording plugin(RenderPluginDelegate::kMainDisplayInited | RenderPluginDelegate::kDidBecomeActive | RenderPluginDelegate::kWillTerminate);
    ASSERT_TRUE(app.Launch(appDelegate, UIApplicationLaunchOptions()));
    EXPECT_EQ("", plugin.calls) << "nothing is observed before the display is ready";

    plugin.MainDisplayInited(nullptr);
    app.ResignActive();
    app.BecomeActive();
    app.Terminate();
    EXPECT_EQ("inited active terminate ", plugin.calls);
    NotificationCenter::Default().RemoveAll();
}
} // namespace
