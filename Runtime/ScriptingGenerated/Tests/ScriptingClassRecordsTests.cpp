#include "Runtime/ScriptingGenerated/ScriptingClassRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingGenerated/ScriptingClassInvokers.h"
#include "Runtime/ScriptingGenerated/ScriptingClassProxies.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace
{
namespace S = BridgeTestScripts;

class ScriptingClassRecordsTest : public ScriptingBridgeFixture
{
};

size_t CountContaining(const std::vector<std::string>& messages, const char* text)
{
    size_t count = 0;
    for (const std::string& message : messages)
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(ScriptingClassRecordsTest, ARecordIsBuiltOnceAndReportsOnlyItsReportingMembers)
{
    // No terrain assembly: the domain load did not build the record.
    EXPECT_EQ(PeekTerrainScriptingClasses(), nullptr);
    LogRecorder log;
    const TerrainScriptingClasses* terrain = GetTerrainScriptingClasses();
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(GetTerrainScriptingClasses(), terrain);
    EXPECT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(CountContaining(log.messages, "Unable to find method AutoConnect in [DavorEngine.TerrainModule.dll]"
                                            "DavorEngine.Experimental.TerrainAPI.TerrainUtility"),
              1u);
    EXPECT_EQ(CountContaining(log.messages, "GetAlphamapResolutionInternal"), 1u);
    EXPECT_EQ(terrain->Terrain, nullptr);

    // A record used once is built again by every later domain load, and freed by every unload.
    m_Manager->OnDomainUnloading();
    EXPECT_EQ(PeekTerrainScriptingClasses(), nullptr);
    log.messages.clear();
    m_Manager->OnDomainLoaded();
    EXPECT_NE(PeekTerrainScriptingClasses(), nullptr);
    EXPECT_EQ(CountContaining(log.messages, "DavorEngine.TerrainModule.dll"), 2u);
}

TEST_F(ScriptingClassRecordsTest, TheDomainLoadBuildsTheRecordOfEveryLoadedAssembly)
{
    // The fixture's engine classes live in the core module's assembly.
    const CoreScriptingClasses* core = PeekCoreScriptingClasses();
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->Object, S::ClassPtr<S::Object>());
    EXPECT_EQ(core->Component, S::ClassPtr<S::Component>());
    EXPECT_EQ(core->Behaviour, S::ClassPtr<S::Behaviour>());
    EXPECT_EQ(core->MonoBehaviour, nullptr);
    EXPECT_EQ(GetCommonScriptingClasses().engineCoreImage,
              ScriptRuntime::GetOrCreateImage("DavorEngine.CoreModule.dll"));
    EXPECT_EQ(PeekXRScriptingClasses(), nullptr);
    EXPECT_EQ(sizeof(CoreScriptingClasses), 345 * sizeof(void*));
    EXPECT_EQ(sizeof(XRScriptingClasses), 54 * sizeof(void*));
}

TEST_F(ScriptingClassRecordsTest, FirstUsesFromSeveralThreadsShareOneRecord)
{
    const XRScriptingClasses* seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] {
            ScriptRuntime::AttachThread(ScriptRuntime::GetCurrentDomain());
            seen[i] = GetXRScriptingClasses();
            ScriptRuntime::DetachThread();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const XRScriptingClasses* record : seen)
        EXPECT_EQ(record, seen[0]);
    EXPECT_EQ(PeekXRScriptingClasses(), seen[0]);
}

TEST_F(ScriptingClassRecordsTest, ProxiesHoldTheirClassAndEmptyArrayWhileTheDomainIsLoaded)
{
    ScriptingClassProxy& object = Scripting::DavorEngine_ObjectProxy;
    EXPECT_EQ(object.klass, S::ClassPtr<S::Object>());
    ScriptingObjectPtr array = object.emptyArray.Resolve();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingArrayLength(array), 0);
    EXPECT_EQ(object.fields[Scripting::kObjectProxyCachedPtr].offset, 16);
    EXPECT_STREQ(object.registrationName, "::Scripting::DavorEngine::ObjectProxy");

    // Absent classes leave the proxy empty.
    ScriptingClassProxy& content = Scripting::DavorEngine_GUIContentProxy;
    EXPECT_EQ(content.klass, nullptr);
    EXPECT_FALSE(content.emptyArray.HasTarget());
    EXPECT_EQ(content.fields[Scripting::kGUIContentProxyTooltip].offset, -1);

    // Unload, twice, then load again: the same state as after one cycle.
    m_Manager->OnDomainUnloading();
    EXPECT_EQ(object.klass, nullptr);
    EXPECT_EQ(object.emptyArray.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(object.fields[0].offset, -1);
    EXPECT_STREQ(object.fields[0].shortName, "CachedPtr");
    m_Manager->OnDomainUnloading();
    m_Manager->OnDomainLoaded();
    EXPECT_EQ(object.klass, S::ClassPtr<S::Object>());
    EXPECT_EQ(object.fields[0].offset, 16);
}

TEST_F(ScriptingClassRecordsTest, TheRegistryListsEveryProxyOnceUnderItsName)
{
    ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->entries.size(), 198u + 104u + 82u + 117u);
    std::set<std::string> names;
    for (const ScriptingClassProxyEntry& entry : registry->entries)
        names.insert(entry.name);
    EXPECT_EQ(names.size(), registry->entries.size());
    EXPECT_EQ(names.count("::Scripting::DavorEngine::Experimental::PlayerLoop::EarlyUpdate::ClearLinesProxy"), 1u);
    EXPECT_EQ(names.count("::Scripting::DavorEngine::ParticleSystem::ParticleProxy"), 1u);
    EXPECT_EQ(names.count("::Scripting::DavorEngine::Events::DavorEvent_2Proxy"), 1u);
    EXPECT_STREQ(Scripting::DavorEngine_ParticleSystem_ParticleProxy.classNamespace, "");
    EXPECT_STREQ(Scripting::DavorEngine_ParticleSystem_ParticleProxy.className, "Particle");
    EXPECT_EQ(Scripting::DavorEngine_BoundsProxy.elementSize, 24);
}
} // namespace

namespace InvokerTests
{
namespace S = BridgeTestScripts;
bool s_AllowQuit = true;
bool s_Raise = false;
bool s_LastFocus = false;

class Application : public ScriptRuntime::Object
{
public:
    static bool Internal_ApplicationWantsToQuit()
    {
        if (s_Raise)
            ScriptRuntime::RaiseException("System", "InvalidOperationException", "quit handler failed");
        return s_AllowQuit;
    }
    static void InvokeFocusChanged(bool focus) { s_LastFocus = focus; }
};

class ScriptingClassInvokerTest : public ScriptingBridgeFixture
{
protected:
    void RegisterScriptClasses() override
    {
        if (ScriptRuntime::ClassOf<Application>() == nullptr)
            ScriptRuntime::ClassBuilder<Application>("DavorEngine.CoreModule.dll", "DavorEngine", "Application")
                .Base<ScriptRuntime::Object>()
                .Method("Internal_ApplicationWantsToQuit", &Application::Internal_ApplicationWantsToQuit)
                .Method("InvokeFocusChanged", &Application::InvokeFocusChanged)
                .Register();
    }
    void SetUp() override
    {
        s_AllowQuit = true;
        s_Raise = false;
        ScriptingBridgeFixture::SetUp();
    }
};

TEST_F(ScriptingClassInvokerTest, AnInvokerReturnsTheExceptionToItsSlotOrLogsIt)
{
    EXPECT_TRUE(Scripting::ApplicationProxy::Internal_ApplicationWantsToQuit());
    s_AllowQuit = false;
    EXPECT_FALSE(Scripting::ApplicationProxy::Internal_ApplicationWantsToQuit());
    Scripting::ApplicationProxy::InvokeFocusChanged(true);
    EXPECT_TRUE(s_LastFocus);

    s_AllowQuit = true;
    s_Raise = true;
    LogRecorder log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(Scripting::ApplicationProxy::Internal_ApplicationWantsToQuit(&exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_FALSE(Scripting::ApplicationProxy::Internal_ApplicationWantsToQuit());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "quit handler failed");
}

TEST_F(ScriptingClassInvokerTest, AnInvokerWhoseMethodIsMissingCallsNothing)
{
    // The core assembly lacks Internal_ApplicationQuit; the GUI module's assembly is absent.
    ScriptingExceptionPtr exception = CreateArgumentException("stale");
    EXPECT_EQ(Scripting::ApplicationProxy::Internal_ApplicationQuit(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Scripting::GUIUtilityProxy::EndContainerGUIFromException(nullptr));
    EXPECT_EQ(Scripting::GUITargetAttributeProxy::GetGUITargetAttrValue(nullptr, "OnGUI"), 0);
}
} // namespace InvokerTests
