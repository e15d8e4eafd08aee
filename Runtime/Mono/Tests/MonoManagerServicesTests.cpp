// What scripts ask of the script manager: objects by script type, scriptable objects created by
// type or by their constructor, destruction from scripts, and handle-held objects.
#include <gtest/gtest.h>
#include <thread>

#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptLoadingContext.h"
#include "Runtime/Mono/Tests/MonoTestFixture.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Transform/Transform.h"

using namespace monotest;

namespace
{
using Strings = std::vector<std::string>;

class MonoManagerServicesTest : public MonoFixture
{
protected:
    static ScriptingObjectPtr TypeOf(const char* className) { return ScriptingClassGetSystemType(TestClass(className)); }
    static std::vector<std::string> Names(ScriptingObjectPtr array)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ScriptingArrayLength(array); ++i)
        {
            ::Object* native = GetCachedPtrFromScriptingWrapper(ScriptingArrayGetRef(array, i));
            names.push_back(native != nullptr ? native->GetName() : "?");
        }
        return names;
    }
};

TEST_F(MonoManagerServicesTest, FindingObjectsInTheSceneLeavesOutInactiveAndHiddenOnes)
{
    GameObject& shown = Make("shown");
    GameObject& hidden = Make("hidden");
    GameObject& off = Make("off");
    AddScript(shown, "LifecycleScript");
    AddScript(hidden, "DerivedLifecycleScript");
    AddScript(off, "LifecycleScript");
    hidden.GetComponentAtIndex(1)->SetHideFlags(4);
    off.SetActive(false);
    ScriptingObjectPtr scriptable = Scripting::CreateScriptableObjectWithType(TypeOf("TestScriptable"), false);
    ASSERT_NE(scriptable, nullptr);
    GetCachedPtrFromScriptingWrapper(scriptable)->SetName("asset");

    EXPECT_EQ(Names(FindAllObjectsOfType(TypeOf("LifecycleScript"), kFindObjectsInScene)), (Strings{"shown"}));
    // By ascending instance ID: objects made later have lower IDs.
    EXPECT_EQ(Names(FindAllObjectsOfType(TypeOf("LifecycleScript"), kFindObjectsAll)), (Strings{"off", "hidden", "shown"}));
    EXPECT_EQ(Names(FindAllObjectsOfType(TypeOf("TestScriptable"), kFindObjectsInScene)), (Strings{"asset"}));
}

TEST_F(MonoManagerServicesTest, FindingObjectsOfABadTypeIsReported)
{
    LogRecorder log;
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindObjectsAll), nullptr);
    EXPECT_EQ(FindAllObjectsOfType(TypeOf("NotAComponent"), kFindObjectsAll), nullptr);
    EXPECT_EQ(log.messages, (Strings{"FindAllObjectsOfType: Invalid Type",
                                     "FindAllObjectsOfType: The type has to be derived from DavorEngine.Object. Type is NotAComponent."}));
}

TEST_F(MonoManagerServicesTest, ScriptableObjectsCreatedByTypeAreAwokenAndUsable)
{
    ScriptingObjectPtr created = Scripting::CreateScriptableObjectWithType(TypeOf("TestScriptable"), true);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(IsScriptingObjectNull(created));
    EXPECT_EQ(Trace(), (Strings{"so:Awake", "so:OnEnable"}));
    EXPECT_EQ(Scripting::CreateScriptableObjectWithType(nullptr, true), nullptr);
}

TEST_F(MonoManagerServicesTest, AScriptableObjectMadeWithItsConstructorGetsItsNativeSideAndOneWarning)
{
    LogRecorder log;
    auto* made = ScriptRuntime::New<TestScriptable>();
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(made);
    CreateScriptableObjectForInstance(object);
    CreateScriptableObjectForInstance(object);
    EXPECT_EQ(log.messages, (Strings{"MonoTests.TestScriptable must be instantiated using the ScriptableObject.CreateInstance method "
                                     "instead of new TestScriptable."}));
    ::Object* native = GetCachedPtrFromScriptingWrapper(object);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->Is<MonoBehaviour>());
    EXPECT_EQ(Trace(), (Strings{"so:Awake", "so:OnEnable"}));
}

TEST_F(MonoManagerServicesTest, DestroyingFromScriptsDisablesChildrenButNotGrandchildrenAtOnce)
{
    GameObject& root = Make("root");
    GameObject& child = Make("child", &root);
    GameObject& grandchild = Make("grandchild", &child);
    MonoBehaviour& rootScript = AddScript(root, "LifecycleScript");
    MonoBehaviour& childScript = AddScript(child, "LifecycleScript");
    MonoBehaviour& grandchildScript = AddScript(grandchild, "LifecycleScript");
    const InstanceID rootID = root.GetInstanceID();
    Scripting::DestroyObjectFromScripting(rootID, 0.0f);
    EXPECT_FALSE(rootScript.GetEnabled());
    EXPECT_FALSE(childScript.GetEnabled());
    EXPECT_TRUE(grandchildScript.GetEnabled());
    EXPECT_NE(::Object::FindRegisteredObject(rootID), nullptr);
    Frame();
    EXPECT_EQ(::Object::FindRegisteredObject(rootID), nullptr);
}

TEST_F(MonoManagerServicesTest, HandleHeldObjectsAreMadeOnceAndPointBackAtTheirRecord)
{
    ScriptingGCHandle handle;
    ScriptingObjectPtr first = GetOrCreateGCHandleTarget(handle, reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::ClassOf<DavorEngine::Coroutine>()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<DavorEngine::Coroutine*>(first)->m_Ptr, reinterpret_cast<intptr_t>(&handle));
    EXPECT_EQ(GetOrCreateGCHandleTarget(handle, nullptr), first);
    ReleaseScriptingGCHandle(handle);
    EXPECT_EQ(GetScriptingWrapperForInstanceID(kInstanceIDNone), nullptr);
    GameObject& go = Make("wrapped");
    MonoBehaviour& behaviour = AddScript(go, "LifecycleScript");
    EXPECT_EQ(GetScriptingWrapperForInstanceID(behaviour.GetInstanceID()), behaviour.GetInstance());
}
} // namespace

namespace
{
int s_AssembliesLoaded = 0;
void CountAssembliesLoaded()
{
    ++s_AssembliesLoaded;
}

TEST_F(MonoManagerServicesTest, AwakingTheManagerAnnouncesTheLoadedAssemblies)
{
    s_AssembliesLoaded = 0;
    GlobalCallbacks::Get().scriptAssembliesLoaded.Register(&CountAssembliesLoaded);
    m_Mono->AwakeAfterLoad(kAwakeCreatedAtRuntime);
    GlobalCallbacks::Get().scriptAssembliesLoaded.Unregister(&CountAssembliesLoaded);
    EXPECT_EQ(1, s_AssembliesLoaded);
    // The script classes are still found after the reload.
    EXPECT_NE(nullptr, TestClass("TestScriptable"));
}

TEST(ScriptLoadingContext, EachThreadHasItsOwn)
{
    int a = 0, b = 0;
    SetScriptLoadingContext(&a, &b);
    ScriptLoadingContext other;
    std::thread reader([&other] { other = GetScriptLoadingContext(); });
    reader.join();
    EXPECT_EQ(nullptr, other.first);
    EXPECT_EQ(nullptr, other.second);
    EXPECT_EQ(&a, GetScriptLoadingContext().first);
    EXPECT_EQ(&b, GetScriptLoadingContext().second);
    SetScriptLoadingContext(nullptr, nullptr);
}
} // namespace
