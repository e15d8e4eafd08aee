#include <gtest/gtest.h>
#include <string>

#include "Platform/Foundation/PluginClasses.h"
#include "PlatformDependent/iPhonePlayer/CameraCapture.h"
#include "PlatformDependent/iPhonePlayer/VRPluginHooks.h"

namespace
{
int s_DeviceCount;
void CountDevice(void*, const CaptureDevice&)
{
    ++s_DeviceCount;
}

TEST(CameraCapture, NoDevicesAndNoCaptureObject)
{
    s_DeviceCount = 0;
    CaptureEnumerateDevices(nullptr, CountDevice);
    EXPECT_EQ(0, s_DeviceCount);
    void* capture = CaptureOpen(nullptr, 1280, 720, 30.0f, nullptr);
    EXPECT_EQ(nullptr, capture);
    CaptureStart(capture);
    int width = 0, height = 0;
    CaptureGetExtents(capture, &width, &height);
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    EXPECT_EQ(0, CaptureVideoRotationDegrees(capture));
    EXPECT_FALSE(CaptureIsVerticallyMirrored(capture));
    EXPECT_FALSE(CaptureSetAutoFocusPoint(0.5f, 0.5f));
    CaptureStop(capture);
}

struct Calls
{
    int loads = 0;
    std::string name;
    int transitions = 0;
    bool lastEnabled = false;
};
Calls s_Calls;

void PluginEntry() {}
bool LoadWithName(void** slot, const char* name)
{
    ++s_Calls.loads;
    s_Calls.name = name;
    *slot = reinterpret_cast<void*>(&PluginEntry);
    return true;
}
bool RefuseLoad(void**, const char*)
{
    ++s_Calls.loads;
    return false;
}
bool LoadPlain()
{
    ++s_Calls.loads;
    return true;
}
void SetTransition(bool)
{
    ++s_Calls.transitions;
}
void NotifyEnabled(bool enabled)
{
    s_Calls.lastEnabled = enabled;
}

class VRPluginHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Calls = Calls(); }
    void TearDown() override
    {
        UnregisterPluginClass(kGoogleVRIntegrationClass);
        UnregisterPluginClass(kVuforiaIntegrationClass);
        UnregisterPluginClass("XRPluginLoader");
    }
};

TEST_F(VRPluginHooksTest, WithoutIntegrationClassesEverythingAnswersFalse)
{
    void* slot = nullptr;
    EXPECT_FALSE(ShellGoogleVRLoadPlugin(&slot, "gvr"));
    EXPECT_FALSE(ShellVuforiaLoadPlugin(&slot, "VuforiaWrapper"));
    ShellGoogleVRSetTransitionView(true);
    ShellGoogleVRNotifyEnabled(true);
    EXPECT_FALSE(ShellLoadPluginByClassName("XRPluginLoader"));
    EXPECT_FALSE(ShellLoadPluginByClassName(nullptr));
    EXPECT_EQ(nullptr, slot);
}

TEST_F(VRPluginHooksTest, IntegrationsAreAskedOnlyForWhatTheyAnswer)
{
    PluginClass google;
    google.name = kGoogleVRIntegrationClass;
    google.loadPluginWithName = LoadWithName;
    google.onVRChangedEnableStatus = NotifyEnabled;
    RegisterPluginClass(google);

    void* slot = nullptr;
    EXPECT_TRUE(ShellGoogleVRLoadPlugin(&slot, "gvr"));
    EXPECT_EQ(reinterpret_cast<void*>(&PluginEntry), slot);
    EXPECT_EQ("gvr", s_Calls.name);
    ShellGoogleVRSetTransitionView(true); // not answered: nothing happens
    EXPECT_EQ(0, s_Calls.transitions);
    ShellGoogleVRNotifyEnabled(true);
    EXPECT_TRUE(s_Calls.lastEnabled);

    PluginClass vuforia;
    vuforia.name = kVuforiaIntegrationClass;
    vuforia.loadPluginWithName = RefuseLoad;
    RegisterPluginClass(vuforia);
    EXPECT_FALSE(ShellVuforiaLoadPlugin(&slot, "VuforiaWrapper"));
    EXPECT_EQ(2, s_Calls.loads);
}

TEST_F(VRPluginHooksTest, LoadByClassNameNeedsTheLoadMethod)
{
    PluginClass withoutLoad;
    withoutLoad.name = "XRPluginLoader";
    withoutLoad.setEnableTransitionView = SetTransition;
    RegisterPluginClass(withoutLoad);
    EXPECT_FALSE(ShellLoadPluginByClassName("XRPluginLoader"));
    EXPECT_EQ(0, s_Calls.loads);
    EXPECT_EQ(0, s_Calls.transitions);

    PluginClass loader;
    loader.name = "XRPluginLoader";
    loader.loadPlugin = LoadPlain;
    RegisterPluginClass(loader);
    EXPECT_TRUE(ShellLoadPluginByClassName("XRPluginLoader"));
    EXPECT_EQ(1, s_Calls.loads);
    EXPECT_FALSE(ShellLoadPluginByClassName(""));
}
} // namespace
