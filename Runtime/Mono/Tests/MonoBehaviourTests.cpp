// Script components driven by the real player loop: the order of the lifecycle messages, enabling
// and disabling, failures in Awake, activation changes during a frame and execution order.
#include <gtest/gtest.h>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/ClassOrderTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingDelayedInvoke.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class MonoBehaviourTest : public MonoFixture
{
};

TEST_F(MonoBehaviourTest, LifecycleMessagesRunInOrderThroughThePlayerLoop)
{
    GameObject& go = Make("hero");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    // Awake and OnEnable run when the component joins an active game object.
    EXPECT_EQ(Trace(), (Strings{"hero:Awake", "hero:OnEnable"}));
    Trace().clear();

    Frame();
    Frame();
    behaviour.SetEnabled(false);
    DestroyObjectUnchecked(&go);

    // Start comes once, in the first frame, before the updates; fixed updates as the clock allows.
    Strings withoutFixed;
    for (const std::string& entry : Trace())
        if (entry != "hero:FixedUpdate")
            withoutFixed.push_back(entry);
    EXPECT_EQ(withoutFixed, (Strings{"hero:Start", "hero:Update", "hero:LateUpdate", "hero:Update", "hero:LateUpdate",
                                     "hero:OnDisable", "hero:OnDestroy"}));
    EXPECT_NE(std::find(Trace().begin(), Trace().end(), "hero:FixedUpdate"), Trace().end());
}

TEST_F(MonoBehaviourTest, DestroyingAnEnabledBehaviourDisablesItBeforeOnDestroy)
{
    GameObject& go = Make("crate");
    AddScript(go, "LifecycleScript");
    Frame();
    Trace().clear();
    DestroyObjectUnchecked(&go);
    EXPECT_EQ(Trace(), (Strings{"crate:OnDisable", "crate:OnDestroy"}));
}

TEST_F(MonoBehaviourTest, ReenablingRunsOnEnableAgainButNeverASecondAwakeOrStart)
{
    GameObject& go = Make("lamp");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    Frame();
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    Frame();
    const Strings& trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lamp:Awake"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lamp:Start"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lamp:OnEnable"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "lamp:OnDisable"), 1);
}

TEST_F(MonoBehaviourTest, EnabledAndDisabledBeforeTheFirstFrameGetsStartOnlyOnALaterEnable)
{
    GameObject& go = Make("door");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    behaviour.SetEnabled(false);
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "door:Start"), 0);
    behaviour.SetEnabled(true);
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "door:Start"), 1);
}

TEST_F(MonoBehaviourTest, ADisabledBehaviourIsAwokenButNotEnabledOrStarted)
{
    GameObject& go = Make("idle");
    go.SetActive(false);
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    behaviour.SetEnabled(false);
    EXPECT_TRUE(Trace().empty());
    go.SetActive(true);
    Frame();
    EXPECT_EQ(Trace(), (Strings{"idle:Awake"}));
}

TEST_F(MonoBehaviourTest, AnExceptionInAwakeLeavesTheBehaviourDisabledWithoutOnEnable)
{
    LogRecorder log;
    GameObject& go = Make("broken");
    MonoBehaviour& behaviour = AddScript(go, "ThrowingAwakeScript");
    Frame();
    EXPECT_EQ(Trace().front(), "broken:Awake");
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "broken:OnEnable"), 0);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "broken:Start"), 0);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), "awake failed"), log.messages.end());
}

TEST_F(MonoBehaviourTest, UpdateIsSkippedForAGameObjectDeactivatedEarlierInTheFrame)
{
    GameObject& first = Make("first");
    GameObject& second = Make("second");
    AddScript(first, "LifecycleScript");
    AddScript(second, "LifecycleScript");
    Frame();
    Trace().clear();
    g_Hook = [&](const char* hook, ::Object* native) {
        if (std::string(hook) == "Update" && std::string(native->GetName()) == "first")
            second.SetActive(false);
    };
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "second:Update"), 0);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "first:Update"), 1);
}

TEST_F(MonoBehaviourTest, DerivedUpdateReplacesTheBaseMethod)
{
    GameObject& go = Make("child");
    AddScript(go, "DerivedLifecycleScript");
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "child:DerivedUpdate"), 1);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "child:Update"), 0);
}

TEST_F(MonoBehaviourTest, ExecutionOrderOfScriptsDecidesTheUpdateOrder)
{
    GameObject& late = Make("late");
    GameObject& early = Make("early");
    MonoBehaviour& lateScript = AddScript(late, "OrderedScript");
    MonoBehaviour& earlyScript = AddScript(early, "LifecycleScript");
    lateScript.GetScriptCache()->executionOrder = 100;
    earlyScript.GetScriptCache()->executionOrder = -100;
    lateScript.SetEnabled(false);
    lateScript.SetEnabled(true);
    earlyScript.SetEnabled(false);
    earlyScript.SetEnabled(true);
    Trace().clear();
    Frame();
    Strings updates;
    for (const std::string& entry : Trace())
        if (entry.find(":Update") != std::string::npos)
            updates.push_back(entry);
    EXPECT_EQ(updates, (Strings{"early:Update", "late:Update"}));

    ClassOrderTable::Create();
    EXPECT_TRUE(ClassOrderTable::IsExecutedBefore(earlyScript.GetInstanceID(), lateScript.GetInstanceID()));
    EXPECT_FALSE(ClassOrderTable::IsExecutedBefore(lateScript.GetInstanceID(), earlyScript.GetInstanceID()));
    ClassOrderTable::Destroy();
}

TEST_F(MonoBehaviourTest, ScriptableObjectGetsEnableAtCreationAndDisableBeforeDestroy)
{
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("TestScriptable"));
    ASSERT_NE(script, nullptr);
    MonoBehaviour* host = static_cast<MonoBehaviour*>(::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
    ASSERT_TRUE(host->SetScript(script));
    host->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    EXPECT_EQ(Trace(), (Strings{"so:Awake", "so:OnEnable"}));
    Trace().clear();
    host->WillRemove();
    DeleteObjectImmediately(host);
    EXPECT_EQ(Trace(), (Strings{"so:OnDisable", "so:OnDestroy"}));
}

TEST_F(MonoBehaviourTest, InstanceWrapperReadsAsGoneOnceTheComponentIsDestroyed)
{
    GameObject& go = Make("temp");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    auto* instance = reinterpret_cast<ScriptRuntime::Object*>(behaviour.GetInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(ScriptRuntime::IsNullObject(instance));
    DestroyObjectUnchecked(&go);
    EXPECT_TRUE(ScriptRuntime::IsNullObject(instance));
}

TEST_F(MonoBehaviourTest, ASecondDestroyDuringOnDestroyIsRefused)
{
    GameObject& go = Make("twice");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    LogRecorder log;
    g_Hook = [&](const char* hook, ::Object*) {
        if (std::string(hook) == "OnDestroy")
            behaviour.WillRemove();
    };
    DestroyObjectUnchecked(&go);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(),
                        "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"),
              log.messages.end());
}

TEST_F(MonoBehaviourTest, DelayedInvokesReachTheScriptInstance)
{
    GameObject& go = Make("timer");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    EXPECT_EQ(behaviour.GetInstance(), behaviour.GetCachedScriptingObject());
    InvokeDelayed(behaviour, "Ping", 0.03f, 0.0f);
    Frames(3);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "timer:Ping"), 1);
}

TEST_F(MonoBehaviourTest, StoredFormCarriesTheNameAndTheScriptFields)
{
    GameObject& go = Make("stored");
    MonoBehaviour& source = AddScript(go, "FieldScript");
    FieldScript& fields = *reinterpret_cast<FieldScript*>(source.GetInstance());
    fields.m_Count = 42;
    fields.m_Speed = 2.5f;
    fields.m_Label = ScriptRuntime::NewString("pitcher");

    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetCachedWriter().Start(writer);
        source.TransferWrite(transfer);
        transfer.GetCachedWriter().Finish();
    }
    GameObject& other = Make("copy");
    MonoBehaviour& target = AddScript(other, "FieldScript");
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer transfer(0);
        transfer.GetCachedReader().Start(reader, 0, bytes.size());
        target.TransferRead(transfer);
        EXPECT_FALSE(transfer.GetCachedReader().IsOutOfRange());
        transfer.GetCachedReader().Finish();
    }
    const FieldScript& copy = *reinterpret_cast<FieldScript*>(target.GetInstance());
    EXPECT_EQ(copy.m_Count, 42);
    EXPECT_EQ(copy.m_Speed, 2.5f);
    ASSERT_NE(copy.m_Label.Get(), nullptr);
    EXPECT_EQ(std::string(ScriptRuntime::ToUTF8(copy.m_Label.Get()).c_str()), "pitcher");
    EXPECT_EQ(target.GetScript(), source.GetScript());
}
} // namespace

namespace
{
TEST_F(MonoBehaviourTest, ScriptsAreAssignedOnlyWhereTheirKindFits)
{
    GameObject& go = Make("slot");
    MonoBehaviour& component = AddScript(go, "LifecycleScript");
    MonoScript* scriptable = m_Mono->RegisterRuntimeScript(TestClass("TestScriptable"));
    MonoScript* behaviourScript = component.GetScript();
    EXPECT_TRUE(component.CanAssignScript(nullptr));
    EXPECT_TRUE(component.CanAssignScript(behaviourScript));
    EXPECT_FALSE(component.CanAssignScript(scriptable));

    MonoBehaviour* host = static_cast<MonoBehaviour*>(::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
    EXPECT_TRUE(host->CanAssignScript(behaviourScript));
    ASSERT_TRUE(host->SetScript(scriptable));
    EXPECT_TRUE(host->CanAssignScript(scriptable));
    EXPECT_FALSE(host->CanAssignScript(behaviourScript));
    DeleteObjectImmediately(host);
}

TEST_F(MonoBehaviourTest, AMissingOrUnusableScriptIsReportedWithItsReason)
{
    GameObject& go = Make("empty");
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(::Object::CreateByType(MonoBehaviour::GetTypeStatic(), MonoBehaviour::GetTypeStatic()));
    go.AddComponentToList(*behaviour);
    LogRecorder log;
    behaviour->ReportMissingScript();
    EXPECT_EQ(log.messages, (Strings{"The referenced script on this Behaviour (Game Object 'empty') is missing!"}));
    EXPECT_EQ(std::string(behaviour->GetScriptErrorMessage().c_str()), "The referenced script (Unknown) on this Behaviour is missing!");
    // Without a script nothing runs, and frames go on.
    Frame();

    MonoScript* abstractScript = m_Mono->RegisterRuntimeScript(TestClass("AbstractScript"));
    EXPECT_FALSE(behaviour->SetScript(abstractScript));
    EXPECT_EQ(log.messages.back(), "Can not create instance of abstract class 'MonoTests.AbstractScript'.");
    EXPECT_EQ(std::string(behaviour->GetScriptErrorMessage().c_str()),
              "The class named 'MonoTests.AbstractScript' is abstract. The script class can't be abstract!");
}
} // namespace
