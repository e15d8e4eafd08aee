#include "Runtime/Scripting/DavorSendMessage.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Logging/Console.h"

namespace
{
std::vector<std::string> s_Delivered;
std::vector<std::string> s_Console;
// Method names a receiver answers; "Echo" sends the same message again from inside delivery.
bool Receiver(GameObject& go, const char* method, ScriptingObjectPtr value)
{
    const std::string name(method);
    if (name != "Hit" && name != "Echo")
        return false;
    auto* text = reinterpret_cast<ScriptRuntime::String*>(value);
    s_Delivered.push_back(std::string(go.GetName()) + "." + name + "(" + ScriptRuntime::ToUTF8(text).c_str() + ")");
    if (name == "Echo")
        DavorSendMessage(go.GetName(), "Echo", "again");
    return true;
}

bool CaptureConsole(int, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return true;
}

class DavorSendMessageTest : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override { ASSERT_TRUE(RegisterGameObjectClasses()); }
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetTypeStatic());
        handler.ResolveCallbacks();
        TypeRegistry::RunStartUpCallbacks();
        ScriptRuntime::EnsureInitialized();
        s_Delivered.clear();
        s_Console.clear();
        Scripting::SetScriptingMessageSender(&Receiver);
        SetConsolePrintHook(&CaptureConsole);
    }
    void TearDown() override
    {
        SetConsolePrintHook(nullptr);
        Scripting::SetScriptingMessageSender(nullptr);
        TypeRegistry::RunShutDownCallbacks();
        GetMessageHandler().Cleanup();
        ObjectModelFixture::TearDown();
    }
    GameObject& Bare(const char* name)
    {
        GameObject& go = *static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
        go.SetName(name);
        go.Activate();
        return go;
    }
    static void Drain() { ProcessQueuedDavorSendMessages(GetDavorSendMessageQueue()); }
};

TEST_F(DavorSendMessageTest, DeliversInArrivalOrderAndReportsWhatCouldNotBeDelivered)
{
    Bare("Listener");
    DavorSendMessage("Listener", "Hit", "first");
    DavorSendMessage("Missing", "Hit", "lost");
    DavorSendMessage("Listener", "Nothing", "unheard");
    DavorSendMessage("Listener", "Hit", "second");
    Drain();
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{"Listener.Hit(first)", "Listener.Hit(second)"}));
    EXPECT_EQ(s_Console, (std::vector<std::string>{"SendMessage: object Missing not found!\n",
                                                   "SendMessage: object Listener does not have receiver for function Nothing!\n"}));
    // The queue is emptied even for the failures.
    s_Delivered.clear();
    s_Console.clear();
    Drain();
    EXPECT_TRUE(s_Delivered.empty());
    EXPECT_TRUE(s_Console.empty());
}

TEST_F(DavorSendMessageTest, AMessageSentDuringDeliveryWaitsForTheNextDrain)
{
    Bare("Loop");
    DavorSendMessage("Loop", "Echo", "once");
    Drain(); // would never return if the re-sent message joined this drain
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{"Loop.Echo(once)"}));
    Drain();
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{"Loop.Echo(once)", "Loop.Echo(again)"}));
}

TEST_F(DavorSendMessageTest, NullTextsAreEmptyAndInactiveObjectsAreNotFound)
{
    GameObject& hidden = Bare("Hidden");
    hidden.SetActive(false);
    Bare("");
    DavorSendMessage("Hidden", "Hit", "x");
    DavorSendMessage(nullptr, "Hit", nullptr);
    Drain();
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{".Hit()"}));
    EXPECT_EQ(s_Console, (std::vector<std::string>{"SendMessage: object Hidden not found!\n"}));
}

TEST_F(DavorSendMessageTest, WithoutScriptComponentsNothingHasAReceiver)
{
    Scripting::SetScriptingMessageSender(nullptr);
    Bare("Listener");
    DavorSendMessage("Listener", "Hit", "x");
    Drain();
    EXPECT_EQ(s_Console, (std::vector<std::string>{"SendMessage: object Listener does not have receiver for function Hit!\n"}));
}

TEST_F(DavorSendMessageTest, ArgumentsConvertToScriptValues)
{
    MessageArgument number;
    number.kind = kMessageArgumentInt;
    number.intValue = 42;
    auto* boxed = reinterpret_cast<ScriptRuntime::Object*>(ConvertMessageArgument(number));
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptRuntime::UnboxData(boxed)), 42);

    MessageArgument real;
    real.kind = kMessageArgumentFloat;
    real.floatValue = 2.5f;
    boxed = reinterpret_cast<ScriptRuntime::Object*>(ConvertMessageArgument(real));
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<float*>(ScriptRuntime::UnboxData(boxed)), 2.5f);

    MessageArgument none;
    EXPECT_EQ(ConvertMessageArgument(none), nullptr);

    MessageArgument list;
    list.kind = kMessageArgumentList;
    list.list.Resize(2);
    list.list[0] = number;
    list.list[1].kind = kMessageArgumentText;
    list.list[1].text = MessageText("hi");
    auto* array = reinterpret_cast<ScriptRuntime::Array*>(ConvertMessageArgument(list));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetLength(), 2);
    ScriptRuntime::Object** items = array->Elements<ScriptRuntime::Object*>();
    EXPECT_EQ(*static_cast<int32_t*>(ScriptRuntime::UnboxData(items[0])), 42);
    EXPECT_STREQ(ScriptRuntime::ToUTF8(reinterpret_cast<ScriptRuntime::String*>(items[1])).c_str(), "hi");
}

TEST_F(DavorSendMessageTest, NestingDeeperThanTenBecomesNull)
{
    // Eleven lists deep: the innermost list is past the limit.
    MessageArgument nested;
    nested.kind = kMessageArgumentList;
    for (int i = 0; i < 10; ++i)
    {
        MessageArgument outer;
        outer.kind = kMessageArgumentList;
        outer.list.Resize(1);
        outer.list[0] = nested;
        nested = outer;
    }
    ScriptRuntime::Object* level = reinterpret_cast<ScriptRuntime::Object*>(ConvertMessageArgument(nested));
    for (int depth = 1; depth < 10; ++depth)
    {
        ASSERT_NE(level, nullptr) << depth;
        level = static_cast<ScriptRuntime::Array*>(level)->Elements<ScriptRuntime::Object*>()[0];
    }
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(static_cast<ScriptRuntime::Array*>(level)->Elements<ScriptRuntime::Object*>()[0], nullptr);
}
} // namespace
