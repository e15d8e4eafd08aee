#include "Runtime/SceneManager/SceneManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Scripting/ScriptingStaticCalls.h"
#include "Runtime/SceneManager/Tests/SceneTestSupport.h"

namespace DavorEngine::SceneManagement
{
// The script side's scene value and the class whose static methods hear the scene events; they
// record each call with the handles and mode they received.
struct Scene
{
    int32_t m_Handle;
};

std::vector<std::string> s_Calls;
// Runs inside Internal_SceneUnloaded when set.
void (*s_OnUnloaded)() = nullptr;

class SceneManager : public ScriptRuntime::Object
{
public:
    static void Internal_SceneLoaded(Scene scene, int32_t mode)
    {
        s_Calls.push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(mode));
    }
    static void Internal_SceneUnloaded(Scene scene)
    {
        s_Calls.push_back("unloaded " + std::to_string(scene.m_Handle));
        if (s_OnUnloaded != nullptr)
            s_OnUnloaded();
    }
    static void Internal_ActiveSceneChanged(Scene previous, Scene next)
    {
        s_Calls.push_back("active " + std::to_string(previous.m_Handle) + " " + std::to_string(next.m_Handle));
    }
};

void RegisterSceneScriptClasses()
{
    const char* image = "DavorEngine.CoreModule.dll";
    ScriptRuntime::ClassBuilder<Scene>(image, "DavorEngine.SceneManagement", "Scene").Field("m_Handle", &Scene::m_Handle).PointerFree().Register();
    ScriptRuntime::ClassBuilder<SceneManager>(image, "DavorEngine.SceneManagement", "SceneManager")
        .Base<ScriptRuntime::Object>()
        .Method("Internal_SceneLoaded", &SceneManager::Internal_SceneLoaded)
        .Method("Internal_SceneUnloaded", &SceneManager::Internal_SceneUnloaded)
        .Method("Internal_ActiveSceneChanged", &SceneManager::Internal_ActiveSceneChanged)
        .Register();
}
} // namespace DavorEngine::SceneManagement

namespace scenetest
{
namespace
{
using DavorEngine::SceneManagement::s_Calls;

std::string Handle(const LoadedScene* scene)
{
    return std::to_string(scene->GetHandle());
}

class SceneScriptEventsTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        ScriptRuntime::EnsureInitialized();
        DavorEngine::SceneManagement::RegisterSceneScriptClasses();
        InstallScriptingStaticCallRuntime();
        s_Calls.clear();
    }
    void TearDown() override
    {
        DavorEngine::SceneManagement::s_OnUnloaded = nullptr;
        SetScriptingStaticCallRuntime(nullptr);
        SceneFixture::TearDown();
    }
    LoadedScene* Load(const std::string& level, const std::string& shared, SceneLoadMode mode, const char* path)
    {
        SceneLoadParameters parameters;
        parameters.mode = mode;
        return GetSceneManager().LoadSceneSync(path, level.c_str(), shared.c_str(), 0, parameters);
    }
};

TEST_F(SceneScriptEventsTest, ScriptsHearLoadsActivationsAndUnloadsWithTheirScenesAndMode)
{
    std::string level, shared;
    WriteScene("", level, shared);
    RuntimeSceneManager& manager = GetSceneManager();
    LoadedScene* initial = manager.CreateInitialScene();
    const std::string initialHandle = Handle(initial);
    ASSERT_EQ(std::vector<std::string>{"active 0 " + initialHandle}, s_Calls);

    // An additive scene loads without becoming active.
    s_Calls.clear();
    LoadedScene* added = Load(level, shared, kSceneLoadAdditive, "Assets/Added.scene");
    ASSERT_NE(nullptr, added);
    const std::string addedHandle = Handle(added);
    EXPECT_EQ(std::vector<std::string>{"loaded " + addedHandle + " 1"}, s_Calls);

    s_Calls.clear();
    ASSERT_TRUE(manager.SetActiveScene(added));
    ASSERT_TRUE(manager.UnloadScene(initial, true));
    EXPECT_EQ((std::vector<std::string>{"active " + initialHandle + " " + addedHandle, "unloaded " + initialHandle}), s_Calls);

    // A single load unloads the loaded scenes, then the new scene becomes active and loaded.
    s_Calls.clear();
    LoadedScene* single = Load(level, shared, kSceneLoadSingle, "Assets/Main.scene");
    ASSERT_NE(nullptr, single);
    const std::string singleHandle = Handle(single);
    EXPECT_EQ((std::vector<std::string>{"unloaded " + addedHandle, "active 0 " + singleHandle, "loaded " + singleHandle + " 0"}), s_Calls);
}
std::string s_Level, s_Shared;

TEST_F(SceneScriptEventsTest, ScriptsMayStartLoadsWhileASingleLoadUnloadsTheScenes)
{
    WriteScene("", s_Level, s_Shared);
    RuntimeSceneManager& manager = GetSceneManager();
    std::vector<std::string> unloaded;
    for (int i = 0; i < 3; ++i)
        unloaded.push_back("unloaded " + Handle(i == 0 ? manager.CreateInitialScene() : manager.CreateScene(0)));

    // Every unloaded scene starts an additive load, growing the scene list while it is walked.
    DavorEngine::SceneManagement::s_OnUnloaded = [] {
        SceneLoadParameters additive;
        additive.mode = kSceneLoadAdditive;
        LoadSceneOperation* operation =
            GetSceneManager().StartSceneLoad("Assets/Extra.scene", s_Level.c_str(), s_Shared.c_str(), 0, additive, nullptr);
        operation->Release();
    };
    s_Calls.clear();
    ASSERT_NE(nullptr, Load(s_Level, s_Shared, kSceneLoadSingle, "Assets/Main.scene"));
    DavorEngine::SceneManagement::s_OnUnloaded = nullptr;

    std::vector<std::string> heard;
    for (const std::string& call : s_Calls)
        if (call.rfind("unloaded ", 0) == 0)
            heard.push_back(call);
    EXPECT_EQ(unloaded, heard);
    // The loads started meanwhile completed with the single one.
    EXPECT_EQ(4u, manager.GetSceneCount());
    for (size_t i = 0; i < manager.GetSceneCount(); ++i)
        EXPECT_EQ(kSceneLoaded, manager.GetSceneAt(i)->GetLoadState());
}
} // namespace
} // namespace scenetest
