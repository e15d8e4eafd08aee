#include "Classes/Tests/AppTestSupport.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "Classes/DavorAppController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"

std::string TestBinaryFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    const std::string binary(path);
    return binary.substr(0, binary.rfind('/'));
}

std::string TestPlayerDataFolder()
{
    return TestBinaryFolder() + "/PlayerData";
}

void EnsureBuildSettingsManager()
{
    if (GetBuildSettingsPtr() != nullptr)
        return;
    Object* settings = Object::CreateByType(BuildSettings::GetTypeStatic(), BuildSettings::GetTypeStatic());
    if (settings == nullptr)
        return;
    settings->Reset();
    SetGlobalManager(kBuildSettingsIndex, settings);
}

DavorAppController* NewHeadlessTestController()
{
    setenv("DAVOR_DEVICE_PROFILE", "ci", 1);
    if (!InitializeRuntime())
        return nullptr;
    RunLoop::ResetMain(FrameClockMode::kVirtual);
    UIApplication::Shared().Reset();
    DavorAppController* controller = new DavorAppController();
    controller->SetHeadlessWithoutGraphics(true);
    controller->SetDataFolder(TestPlayerDataFolder().c_str());
    return controller;
}
