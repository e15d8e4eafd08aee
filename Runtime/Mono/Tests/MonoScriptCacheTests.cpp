// Script assets and the shared per-class cache: which methods land in which slots, signature
// failures and their messages, kinds of unusable classes, sharing and releasing the cache, the
// script manager's lookups and the stored form of a script.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestTransferVisitors.h"
#include "Runtime/Mono/ClassOrderTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class MonoScriptCacheTest : public MonoFixture
{
};

TEST_F(MonoScriptCacheTest, StartThatIsACoroutineFillsOnlyTheCoroutineSlot)
{
    MonoScript* coroutine = m_Mono->RegisterRuntimeScript(TestClass("CoroutineScript"));
    MonoScript* plain = m_Mono->RegisterRuntimeScript(TestClass("LifecycleScript"));
    ASSERT_NE(coroutine->GetScriptCache(), nullptr);
    EXPECT_EQ(coroutine->GetScriptCache()->GetMethod(kScriptSlotStart), nullptr);
    EXPECT_NE(coroutine->GetScriptCache()->GetMethod(kScriptSlotCoroutineStart), nullptr);
    EXPECT_NE(plain->GetScriptCache()->GetMethod(kScriptSlotStart), nullptr);
    EXPECT_EQ(plain->GetScriptCache()->GetMethod(kScriptSlotStart), plain->GetScriptCache()->GetMethod(kScriptSlotCoroutineStart));
}

TEST_F(MonoScriptCacheTest, WrongSignaturesAreRejectedWithTheirMessages)
{
    LogRecorder log;
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("BadSignatureScript"));
    const MonoScriptCache& cache = *script->GetScriptCache();
    EXPECT_EQ(cache.GetMethod(kScriptSlotUpdate), nullptr);
    EXPECT_EQ(cache.GetMethod(kScriptSlotAwake), nullptr);
    EXPECT_NE(cache.GetMethod(kScriptSlotLateUpdate), nullptr);
    EXPECT_EQ(log.messages, (Strings{"Script error (BadSignatureScript): Update() can not take parameters.",
                                     "Script error (BadSignatureScript): Awake() can not be a coroutine."}));

    // A component whose Update was rejected stays out of the update list.
    GameObject& go = Make("bad");
    AddScript(go, "BadSignatureScript");
    Frame();
}

TEST_F(MonoScriptCacheTest, UnusableClassesGetTheirKindAndMessage)
{
    struct Case
    {
        const char* className;
        int32_t type;
        const char* message;
    };
    const Case cases[] = {
        {"AbstractScript", kScriptTypeClassIsAbstract, "The class named 'MonoTests.AbstractScript' is abstract. The script class can't be abstract!"},
        {"NotAComponent", kScriptTypeNotInherited,
         "The class named 'MonoTests.NotAComponent' is not derived from MonoBehaviour or ScriptableObject!"},
        {"LifecycleScript", kScriptTypeMonoBehaviourDerived, ""},
        {"TestScriptable", kScriptTypeScriptableObjectDerived, ""},
    };
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = BuildScriptCache(TestClass(c.className), nullptr, 0);
        EXPECT_EQ(cache->scriptType, c.type) << c.className;
        core::string message;
        FormatScriptErrorMessage(cache->scriptType, (core::string("MonoTests.") + c.className).c_str(), message);
        EXPECT_EQ(std::string(message.c_str()), c.message);
        cache->Release();
    }
    MonoScriptCache* missing = BuildScriptCache(nullptr, nullptr, 0);
    EXPECT_EQ(missing->scriptType, kScriptTypeClassNotFound);
    core::string message;
    FormatScriptErrorMessage(missing->scriptType, "", message);
    EXPECT_STREQ(message.c_str(), "The referenced script (Unknown) on this Behaviour is missing!");
    missing->Release();
}

TEST_F(MonoScriptCacheTest, ScriptsOfOneClassShareTheCacheUntilTheLastLetsGo)
{
    MonoScript* first = m_Mono->RegisterRuntimeScript(TestClass("OrderedScript"));
    MonoScript* second = static_cast<MonoScript*>(::Object::CreateByType(MonoScript::GetTypeStatic(), MonoScript::GetTypeStatic()));
    second->Init(TestClass("OrderedScript"));
    second->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    ASSERT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(FindScriptCache(TestClass("OrderedScript")), first->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache()->refCount.load(), 3);
    DeleteObjectImmediately(first);
    EXPECT_NE(FindScriptCache(TestClass("OrderedScript")), nullptr);
    DeleteObjectImmediately(second);
    EXPECT_EQ(FindScriptCache(TestClass("OrderedScript")), nullptr);
}

TEST_F(MonoScriptCacheTest, ScriptsAreFoundByClassNameWithOrWithoutNamespace)
{
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("LifecycleScript"));
    EXPECT_EQ(m_Mono->FindScriptByClassName("LifecycleScript"), script);
    EXPECT_EQ(m_Mono->FindScriptByClassName("MonoTests.LifecycleScript"), script);
    EXPECT_EQ(m_Mono->FindScriptByClassName("Other.LifecycleScript"), nullptr);
    script->SetClassIdentity("Deep", "Davor.Game", kTestAssembly);
    EXPECT_EQ(m_Mono->FindScriptByClassName("Davor.Game.Deep"), script);
    EXPECT_EQ(m_Mono->FindRuntimeScript(TestClass("LifecycleScript")), script);
    EXPECT_EQ(script->GetScriptFullClassName(), core::string("Davor.Game.Deep"));
}

TEST_F(MonoScriptCacheTest, AssembliesAreFoundByFileNameOrStemAndFlaggedOnesServeTheMainName)
{
    EXPECT_NE(m_Mono->FindClassInAssemblies("MonoTests.dll", "MonoTests", "LifecycleScript"), nullptr);
    EXPECT_NE(m_Mono->FindClassInAssemblies("MonoTests", "MonoTests", "LifecycleScript"), nullptr);
    EXPECT_NE(m_Mono->FindClassInAssemblies("mscorlib.dll", "System", "String"), nullptr);
    EXPECT_EQ(m_Mono->FindClassInAssemblies("Missing.dll", "MonoTests", "LifecycleScript"), nullptr);
    // Assembly 0 falls back to the assemblies whose kind has bit 1 or 2.
    EXPECT_NE(m_Mono->FindClassInAssemblies(DavorEngine::kMonoScriptClassesAssembly, "MonoTests", "LifecycleScript"), nullptr);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string(DavorEngine::kMonoScriptClassesAssembly));
    names.push_back(core::string(kTestAssembly));
    dynamic_array<int32_t> kinds(kMemTempAlloc);
    kinds.push_back(0);
    kinds.push_back(1);
    m_Mono->SetAssemblies(names, kinds);
    m_Mono->LoadAssemblies();
    EXPECT_EQ(m_Mono->FindClassInAssemblies(DavorEngine::kMonoScriptClassesAssembly, "MonoTests", "LifecycleScript"), nullptr);
}

TEST_F(MonoScriptCacheTest, NativeTypesOfScriptClasses)
{
    EXPECT_EQ(GetNativeTypeForScriptingClass(TestClass("LifecycleScript")), MonoBehaviour::GetTypeStatic());
    EXPECT_EQ(GetNativeTypeForScriptingClass(TestClass("TestScriptable")), MonoBehaviour::GetTypeStatic());
    EXPECT_EQ(GetNativeTypeForScriptingClass(TestClass("NotAComponent")), nullptr);
}

TEST_F(MonoScriptCacheTest, ScriptsWrittenByTheEngineReadBackWhole)
{
    MonoScript* script = m_Mono->RegisterRuntimeScript(TestClass("LifecycleScript"));
    script->SetName("LifecycleScript");
    script->SetExecutionOrder(-50);
    MonoScript* copy = static_cast<MonoScript*>(::Object::CreateByType(MonoScript::GetTypeStatic(), MonoScript::GetTypeStatic()));
    transfertest::Writer writer;
    script->Transfer(writer);
    transfertest::Reader reader(writer.bytes);
    copy->Transfer(reader);

    EXPECT_STREQ(copy->GetName(), "LifecycleScript");
    EXPECT_EQ(copy->GetExecutionOrder(), -50);
    EXPECT_STREQ(copy->GetScriptClassName(), "LifecycleScript");
    EXPECT_STREQ(copy->GetNameSpace(), "MonoTests");
    EXPECT_STREQ(copy->GetAssemblyName(), kTestAssembly);
    copy->AwakeAfterLoadThreaded();
    EXPECT_EQ(copy->GetScriptCache(), script->GetScriptCache());
    DeleteObjectImmediately(copy);
}

TEST_F(MonoScriptCacheTest, ClassOrderTableAnswersForUnsetAndSetClasses)
{
    ClassOrderTable::Create();
    EXPECT_EQ(ClassOrderTable::GetPriority(GameObject::GetTypeStatic()), ClassOrderTable::kNoPriority);
    ClassOrderTable::Set(GameObject::GetTypeStatic(), 3, 7);
    EXPECT_EQ(ClassOrderTable::GetPriority(GameObject::GetTypeStatic()), 3);
    GameObject& go = Make("plain");
    EXPECT_EQ(ClassOrderTable::GetExecutionOrder(go.GetInstanceID()), 7);
    EXPECT_EQ(ClassOrderTable::GetExecutionOrder(go.GetTransformComponent()->GetInstanceID()), 0);
    EXPECT_EQ(ClassOrderTable::GetExecutionOrder(12345677), 0);
    ClassOrderTable::Destroy();
}
} // namespace
