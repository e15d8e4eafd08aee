#include "Runtime/Scripting/ScriptingManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace CorlibLookupTests
{
class Counter : public ScriptRuntime::Object
{
public:
    int32_t m_Steps = 0;
    bool MoveNext() { return ++m_Steps < 2; }
};
class Plain : public ScriptRuntime::Object
{
};

class CorlibLookupTest : public ScriptingBridgeFixture
{
protected:
    void RegisterScriptClasses() override
    {
        using namespace ScriptRuntime;
        if (ClassOf<Counter>() != nullptr)
            return;
        ClassBuilder<Counter>("DavorGame.dll", "DavorGame", "Counter")
            .Base<ScriptRuntime::Object>()
            .Interface(FindClass(GetCorlibImage(), "System.Collections", "IEnumerator"))
            .Method("MoveNext", &Counter::MoveNext)
            .Register();
        ClassBuilder<Plain>("DavorGame.dll", "DavorGame", "Plain").Base<ScriptRuntime::Object>().Register();
    }
};

TEST_F(CorlibLookupTest, DomainLoadFindsEveryCoreLibraryClassAndMethodQuietly)
{
    m_Manager->OnDomainUnloading();
    std::vector<std::string> corlibMessages;
    {
        LogRecorder recorder;
        m_Manager->OnDomainLoaded();
        for (const std::string& message : recorder.messages)
            if (message.find("corlib") != std::string::npos)
                corlibMessages.push_back(message);
    }
    EXPECT_EQ(std::vector<std::string>{}, corlibMessages);

    const CommonScriptingClasses& record = GetCommonScriptingClasses();
    for (ScriptingClassPtr klass : {record.hashtable, record.arrayList, record.iDictionary, record.iList, record.dateTime,
                                    record.enumClass, record.valueType, record.attribute, record.multicastDelegate})
        EXPECT_NE(nullptr, klass);
    for (ScriptingMethodPtr method : {record.iEnumeratorMoveNext, record.iEnumeratorCurrent, record.iDisposableDispose})
        EXPECT_NE(nullptr, method);
    EXPECT_TRUE(ScriptingClassIsValueType(record.dateTime));
    EXPECT_TRUE(ScriptingClassHasParent(record.enumClass, record.valueType));
}

TEST_F(CorlibLookupTest, AnInterfaceMethodRunsTheObjectsOwnMethod)
{
    using namespace ScriptRuntime;
    const auto* moveNext = reinterpret_cast<const ScriptMethod*>(GetCommonScriptingClasses().iEnumeratorMoveNext);
    ASSERT_NE(nullptr, moveNext);

    Counter* counter = New<Counter>();
    ScriptRuntime::Object* exception = nullptr;
    ScriptRuntime::Object* result = Invoke(moveNext, counter, nullptr, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, result);
    EXPECT_TRUE(*static_cast<bool*>(UnboxData(result)));
    EXPECT_EQ(1, counter->m_Steps);

    // An object without the method, and no object at all, raise instead of running anything.
    Invoke(moveNext, New<Plain>(), nullptr, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("MissingMethodException", exception->GetClass()->name);
    Invoke(moveNext, nullptr, nullptr, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("NullReferenceException", exception->GetClass()->name);
}
} // namespace CorlibLookupTests
