// Messages by name to the script components of a game object: argument conversion, the script
// side's conversion, delivery stopping when a receiver destroys its object, coroutine methods,
// the remembered method lookups, and component messages from the engine.
#include <gtest/gtest.h>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/DavorSendMessage.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class ScriptMessagesTest : public MonoFixture
{
protected:
    template <typename T>
    static ScriptingObjectPtr Boxed(T value)
    {
        return reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::Box(ScriptRuntime::ClassOf<T>(), &value));
    }
};

TEST_F(ScriptMessagesTest, ArgumentsAreConvertedToTheParameterType)
{
    GameObject& go = Make("radio");
    AddScript(go, "MessageScript");
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        const char* expected;
    };
    const Case cases[] = {
        {"OnFloat", Boxed<float>(1.5f), "radio:OnFloat 1.500000"},
        {"OnFloat", Boxed<int32_t>(3), "radio:OnFloat 3.000000"},
        {"OnFloat", Boxed<double>(2.25), "radio:OnFloat 2.250000"},
        {"OnInt", Boxed<float>(-2.75f), "radio:OnInt -2"},
        {"OnInt", Boxed<double>(9.9), "radio:OnInt 9"},
        // No native conversion from text to a number: the script side parses it.
        {"OnFloat", ScriptingStringNew("0.5"), "radio:OnFloat 0.500000"},
        {"OnText", ScriptingStringNew("hello"), "radio:OnText hello"},
        {"OnPlain", Boxed<int32_t>(1), "radio:OnPlain"},
    };
    for (const Case& c : cases)
    {
        Trace().clear();
        EXPECT_TRUE(Scripting::SendScriptingMessage(go, c.method, c.argument)) << c.method;
        EXPECT_EQ(Trace(), Strings{c.expected}) << c.method;
    }
}

TEST_F(ScriptMessagesTest, MissingArgumentsAndUnknownMethodsAreReported)
{
    GameObject& go = Make("radio");
    AddScript(go, "MessageScript");
    LogRecorder log;
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "OnFloat", nullptr));
    EXPECT_EQ(log.messages, (Strings{"Failed to call function OnFloat of class MessageScript\n"
                                     "Calling function OnFloat with no parameters but the function requires 1."}));
    EXPECT_FALSE(Scripting::SendScriptingMessage(go, "NoSuchMethod", nullptr));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(ScriptMessagesTest, EveryScriptComponentReceivesItDisabledOnesToo)
{
    GameObject& go = Make("pair");
    AddScript(go, "MessageScript");
    MonoBehaviour& second = AddScript(go, "MessageScript");
    second.SetEnabled(false);
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "OnPlain", nullptr));
    EXPECT_EQ(Trace(), (Strings{"pair:OnPlain", "pair:OnPlain"}));

    go.SetActive(false);
    Trace().clear();
    EXPECT_FALSE(Scripting::SendScriptingMessage(go, "OnPlain", nullptr));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(ScriptMessagesTest, AReceiverThatDestroysItsObjectEndsTheDelivery)
{
    GameObject& go = Make("bomb");
    AddScript(go, "MessageScript");
    AddScript(go, "MessageScript");
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "OnDestroyOwner", nullptr));
    EXPECT_EQ(Trace(), (Strings{"bomb:OnDestroyOwner"}));
}

TEST_F(ScriptMessagesTest, ACoroutineMethodStartsACoroutine)
{
    GameObject& go = Make("song");
    MonoBehaviour& behaviour = AddScript(go, "MessageScript");
    Frame();
    Trace().clear();
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, "OnRoutine", nullptr));
    EXPECT_FALSE(behaviour.GetActiveCoroutines().empty());
    Frame();
    EXPECT_EQ(Trace(), (Strings{"song:routine 1", "song:routine 2"}));
}

TEST_F(ScriptMessagesTest, QueuedTextMessagesReachScriptsThroughThePlayerLoop)
{
    GameObject& go = Make("Scoreboard");
    AddScript(go, "MessageScript");
    DavorSendMessage("Scoreboard", "OnText", "home run");
    Frame();
    EXPECT_EQ(Trace(), (Strings{"Scoreboard:OnText home run"}));
}

TEST_F(ScriptMessagesTest, NamesSharingAHashKeepTheirOwnMethods)
{
    // These two names have the same 32-bit hash under the cache's seed.
    ScriptingClassPtr klass = TestClass("MessageScript");
    ScriptingMethodPtr first = FindMessageMethodCached(klass, "OnPing56513");
    ScriptingMethodPtr second = FindMessageMethodCached(klass, "OnPing174714");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(GetScriptingMethodName(first), "OnPing56513");
    EXPECT_STREQ(GetScriptingMethodName(second), "OnPing174714");

    GameObject& go = Make("pinger");
    AddScript(go, "MessageScript");
    Scripting::SendScriptingMessage(go, "OnPing56513", nullptr);
    Scripting::SendScriptingMessage(go, "OnPing174714", nullptr);
    EXPECT_EQ(Trace(), (Strings{"pinger:OnPing56513", "pinger:OnPing174714"}));
}

TEST_F(ScriptMessagesTest, AMissIsRememberedUntilTheCacheIsCleared)
{
    ScriptingClassPtr klass = TestClass("MessageScript");
    EXPECT_EQ(FindMessageMethodCached(klass, "Absent"), nullptr);
    EXPECT_EQ(FindMessageMethodCached(klass, "Absent"), nullptr);
    EXPECT_NE(FindMessageMethodCached(klass, "OnPlain"), nullptr);
    ClearMessageMethodCache();
    EXPECT_NE(FindMessageMethodCached(klass, "OnPlain"), nullptr);
}

TEST_F(ScriptMessagesTest, CallMethodByNameFindsParameterlessMethodsOnly)
{
    GameObject& go = Make("caller");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    Trace().clear();
    EXPECT_TRUE(CallMethodByName(behaviour, "Ping"));
    EXPECT_FALSE(CallMethodByName(behaviour, "Missing"));
    EXPECT_EQ(Trace(), (Strings{"caller:Ping"}));
}
} // namespace

// Declared for these tests: delivered to scripts, not to disabled ones, with an int.
MessageIdentifier kTestSignal("OnTestSignal", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled,
                              MessageParameterTypeName{"int"});
MessageIdentifier kTestPair("OnTestPair", MessageIdentifier::kSendToScripts, MessageParameterTypeName{"int"});

namespace
{
TEST_F(ScriptMessagesTest, ComponentMessagesReachScriptsWithTheirArgument)
{
    GameObject& go = Make("listener");
    MonoBehaviour& behaviour = AddScript(go, "SignalScript");
    MessageData data;
    data.SetScalar<int32_t>(7, kTestSignal.GetParameterType());
    go.SendMessage(kTestSignal, data);
    EXPECT_EQ(Trace(), (Strings{"OnTestSignal 7"}));

    // Not to a disabled script; an engine message without that option still arrives.
    behaviour.SetEnabled(false);
    Trace().clear();
    go.SendMessage(kTestSignal, data);
    GameObject& parent = Make("parent");
    static_cast<Transform*>(go.GetTransformComponent())->SetParent(static_cast<Transform*>(parent.GetTransformComponent()),
                                                                     Transform::kLocalPositionStays);
    EXPECT_EQ(Trace(), (Strings{"OnTransformParentChanged"}));
}

TEST_F(ScriptMessagesTest, AComponentMessageMethodWithTwoParametersIsRejected)
{
    LogRecorder log;
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("SignalScript"));
    EXPECT_EQ(script->GetScriptCache()->GetMethod(kScriptSlotFirstMessage + kTestPair.GetMessageIndex()), nullptr);
    EXPECT_NE(script->GetScriptCache()->GetMethod(kScriptSlotFirstMessage + kTestSignal.GetMessageIndex()), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Script error: OnTestPair\nThe message must have 0 or 1 parameters.\nThe message will be ignored."}));
}
} // namespace

namespace
{
TEST_F(ScriptMessagesTest, AMethodWithMoreThanOneParameterIsNotCalled)
{
    GameObject& go = Make("pair");
    MonoBehaviour& behaviour = AddScript(go, "SignalScript");
    LogRecorder log;
    const int32_t one = 1;
    ScriptingObjectPtr argument = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::Box(ScriptRuntime::ClassOf<int32_t>(), &one));
    EXPECT_EQ(InvokeMethodOrCoroutine(behaviour, FindMessageMethodCached(behaviour.GetClass(), "OnTestPair"), argument), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Failed to call function OnTestPair of class SignalScript\n"
                                     "Calling function OnTestPair with 1 parameter but the function requires 2."}));
    EXPECT_TRUE(std::find(Trace().begin(), Trace().end(), "OnTestPair") == Trace().end());
}
} // namespace
