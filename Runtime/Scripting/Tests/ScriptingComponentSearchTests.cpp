#include "Runtime/Scripting/ScriptingComponentSearch.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/ScriptList.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingDelayedInvoke.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"
#include "Runtime/ScriptingGenerated/InternalCallRegistrar.h"
#include "Runtime/Transform/Transform.h"

namespace SearchTests
{
namespace S = BridgeTestScripts;

// A component that makes its script object itself, as script components do.
class ScriptHost : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(ScriptHost, Davor::Component)
public:
    ScriptHost(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    bool IsManagedObjectHost() const override { return true; }
};

class IThing : public S::Object
{
};
int s_Pings = 0;
class ScriptBase : public S::Behaviour
{
public:
    void Ping() { ++s_Pings; }
    void Fails() { ScriptRuntime::RaiseException("System", "InvalidOperationException", "ping failed"); }
    void WithArgument(int32_t) { ++s_Pings; }
};
class ScriptDerived : public ScriptBase
{
};
class ScriptOther : public S::Behaviour
{
};
} // namespace SearchTests
DAVOR_IMPLEMENT_OBJECT_CLASS_IN_NAMESPACE(SearchTests, ScriptHost, 96201, kTypeNoFlags)

namespace SearchTests
{
class ComponentSearchTest : public ScriptingBridgeFixture
{
protected:
    void RegisterBridgeTestClasses() override
    {
        ASSERT_TRUE(RegisterTransformClasses());
        ASSERT_TRUE(RegisterObjectClass<ScriptHost>("Test"));
    }
    void RegisterScriptClasses() override
    {
        using namespace ScriptRuntime;
        if (ClassOf<IThing>() != nullptr)
            return;
        ClassBuilder<IThing>("DavorGame.dll", "DavorGame", "IThing").Flags(kClassInterface | kClassAbstract).Register();
        ClassBuilder<ScriptBase>("DavorGame.dll", "DavorGame", "ScriptBase")
            .Base<S::Behaviour>()
            .Interface(ClassOf<IThing>())
            .Method("Ping", &ScriptBase::Ping)
            .Method("Fails", &ScriptBase::Fails)
            .Method("WithArgument", &ScriptBase::WithArgument)
            .Register();
        ClassBuilder<ScriptDerived>("DavorGame.dll", "DavorGame", "ScriptDerived").Base<ScriptBase>().Register();
        ClassBuilder<ScriptOther>("DavorGame.dll", "DavorGame", "ScriptOther").Base<S::Behaviour>().Register();
    }
    void SetUp() override
    {
        s_Pings = 0;
        ScriptingBridgeFixture::SetUp();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(Object::GetTypeStatic());
        Transform::RegisterMessageHandlers(handler);
        handler.ResolveCallbacks();
        TypeRegistry::RunStartUpCallbacks();
        m_Calls = static_cast<DelayedCallManager*>(
            Object::CreateByType(DelayedCallManager::GetTypeStatic(), DelayedCallManager::GetTypeStatic()));
        SetGlobalManager(kDelayedCallManagerIndex, m_Calls);
    }
    void TearDown() override
    {
        SetGlobalManager(kDelayedCallManagerIndex, nullptr);
        DeleteObjectImmediately(m_Calls);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            GameObject* go = *it;
            while (go->GetComponentCount() > 0)
            {
                Davor::Component* component = go->GetComponentAtIndex(go->GetComponentCount() - 1);
                go->RemoveComponentAtIndex(go->GetComponentCount() - 1);
                Object::DeleteRegisteredObject(component);
            }
            Object::DeleteRegisteredObject(go);
        }
        TypeRegistry::RunShutDownCallbacks();
        GetMessageHandler().Cleanup();
        ScriptingBridgeFixture::TearDown();
    }

    GameObject& Make(const char* name, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* go = static_cast<GameObject*>(Object::CreateByType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic()));
        go->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::CreateByType(Transform::GetTypeStatic(), Transform::GetTypeStatic()));
        transform->Reset();
        go->AddComponentToList(*transform);
        if (parent != nullptr)
        {
            EXPECT_TRUE(transform->SetParent(parent->QueryComponent<Transform>(), Transform::kLocalPositionStays));
        }
        go->SetActive(active);
        m_Made.push_back(go);
        return *go;
    }

    template <typename Script>
    ScriptHost& AddScript(GameObject& go)
    {
        ScriptHost* host = static_cast<ScriptHost*>(Object::CreateByType(ScriptHost::GetTypeStatic(), ScriptHost::GetTypeStatic()));
        go.AddComponentToList(*host);
        ScriptingObjectPtr instance = reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::New<Script>());
        EXPECT_EQ(BindScriptingWrapper(instance, host), instance);
        return *host;
    }

    template <typename T>
    static ScriptingObjectPtr TypeOf()
    {
        return reinterpret_cast<ScriptingObjectPtr>(ScriptRuntime::GetTypeObject(ScriptRuntime::ClassOf<T>()));
    }
    static ScriptingObjectPtr Wrapper(Object& object) { return GetOrCreateScriptingWrapper(&object); }

    ScriptingObjectPtr Search(GameObject& go, ScriptingObjectPtr type, bool recursive, bool single, bool includeInactive,
                              bool parents, ScriptingExceptionPtr* exception, ScriptingObjectPtr list = nullptr)
    {
        ComponentSearchQuery query;
        query.gameObject = &go;
        query.systemTypeInstance = type;
        query.recursive = recursive;
        query.single = single;
        query.includeInactive = includeInactive;
        query.searchParents = parents ? 1 : 0;
        query.useArrayOfRequestedType = 1;
        query.resultList = list;
        return GetComponentsImplementation(query, exception);
    }

    std::vector<GameObject*> m_Made;
    DelayedCallManager* m_Calls = nullptr;
};

TEST_F(ComponentSearchTest, ChildrenSearchesSkipInactiveSubtreesButAlwaysLookAtTheStart)
{
    GameObject& root = Make("root", nullptr, false);
    GameObject& hidden = Make("hidden", &root, false);
    GameObject& shown = Make("shown", &root);
    ScriptHost& own = AddScript<ScriptBase>(root);
    AddScript<ScriptBase>(hidden);
    ScriptHost& deep = AddScript<ScriptDerived>(shown);
    ScriptingExceptionPtr exception = nullptr;

    ScriptingObjectPtr all = Search(root, TypeOf<ScriptBase>(), true, false, false, false, &exception);
    ASSERT_EQ(ScriptingArrayLength(all), 2);
    EXPECT_EQ(ScriptingArrayGetRef(all, 0), Wrapper(own));
    EXPECT_EQ(ScriptingArrayGetRef(all, 1), Wrapper(deep));
    EXPECT_EQ(ScriptingObjectGetClass(all),
              reinterpret_cast<ScriptingClassPtr>(ScriptRuntime::GetArrayClass(ScriptRuntime::ClassOf<ScriptBase>(), 1)));
    EXPECT_EQ(ScriptingArrayLength(Search(root, TypeOf<ScriptBase>(), true, false, true, false, &exception)), 3);

    // Derived script classes, interfaces and the engine's own component classes.
    EXPECT_EQ(Search(root, TypeOf<ScriptDerived>(), true, true, false, false, &exception), Wrapper(deep));
    EXPECT_EQ(ScriptingArrayLength(Search(root, TypeOf<IThing>(), true, false, true, false, &exception)), 3);
    EXPECT_EQ(Search(root, TypeOf<ScriptOther>(), true, true, true, false, &exception), nullptr);
    EXPECT_EQ(Search(shown, TypeOf<S::Component>(), false, true, false, false, &exception),
              Wrapper(*shown.QueryComponent<Transform>()));
    EXPECT_EQ(ScriptingArrayLength(Search(root, TypeOf<S::Component>(), true, false, true, false, &exception)), 6);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(ComponentSearchTest, ParentSearchesSkipObjectsInactiveInTheHierarchyAndGoOnUpwards)
{
    GameObject& top = Make("top");
    GameObject& middle = Make("middle", &top, false);
    GameObject& leaf = Make("leaf", &middle);
    ScriptHost& found = AddScript<ScriptBase>(top);
    AddScript<ScriptBase>(middle);
    AddScript<ScriptBase>(leaf);
    ScriptingExceptionPtr exception = nullptr;
    // middle is inactive, so leaf is inactive in the hierarchy as well.
    EXPECT_EQ(Search(leaf, TypeOf<ScriptBase>(), true, true, false, true, &exception), Wrapper(found));
    EXPECT_EQ(ScriptingArrayLength(Search(leaf, TypeOf<ScriptBase>(), true, false, true, true, &exception)), 3);
}

TEST_F(ComponentSearchTest, AListLongerThanTheResultGetsItsTailClearedAndItsSize)
{
    GameObject& go = Make("go");
    ScriptHost& a = AddScript<ScriptBase>(go);
    ScriptHost& b = AddScript<ScriptDerived>(go);
    using ListType = ScriptRuntime::List<S::Object*>;
    ListType* list = ListType::Create(5);
    for (int i = 0; i < 4; ++i)
        list->Add(reinterpret_cast<S::Object*>(ScriptRuntime::New<ScriptOther>()));
    const int32_t version = list->GetVersion();
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Search(go, TypeOf<ScriptBase>(), false, false, true, false, &exception, reinterpret_cast<ScriptingObjectPtr>(list)),
              nullptr);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Capacity(), 5);
    EXPECT_EQ(list->GetVersion(), version + 1);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(list->Get(0)), Wrapper(a));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(list->Get(1)), Wrapper(b));

    // A shorter list gets a new item array of exactly the result's length.
    ListType* small = ListType::Create(1);
    Search(go, TypeOf<ScriptBase>(), false, false, true, false, &exception, reinterpret_cast<ScriptingObjectPtr>(small));
    EXPECT_EQ(small->Count(), 2);
    EXPECT_EQ(small->Capacity(), 2);
}

TEST_F(ComponentSearchTest, ANullTypeAndAHalfLoadedHierarchyGiveTheirExceptions)
{
    GameObject& root = Make("root");
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Search(root, nullptr, false, true, true, false, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(std::string(ScriptRuntime::GetExceptionMessage(reinterpret_cast<ScriptRuntime::Object*>(exception)).c_str()),
              "Type cannot be null.");

    // A child transform without its game object: the scene is still loading.
    Transform* orphan = static_cast<Transform*>(Object::CreateByType(Transform::GetTypeStatic(), Transform::GetTypeStatic()));
    orphan->Reset();
    root.QueryComponent<Transform>()->GetChildrenInternal().push_back(orphan);
    exception = nullptr;
    EXPECT_EQ(Search(root, TypeOf<ScriptBase>(), true, true, true, false, &exception), nullptr);
    root.QueryComponent<Transform>()->GetChildrenInternal().pop_back();
    DeleteObjectImmediately(orphan);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(reinterpret_cast<ScriptRuntime::ScriptClass*>(ScriptingObjectGetClass(exception))->name,
                 "InvalidOperationException");
    EXPECT_EQ(std::string(ScriptRuntime::GetExceptionMessage(reinterpret_cast<ScriptRuntime::Object*>(exception)).c_str()),
              kHierarchyLoadingGuardMessage);
}

TEST_F(ComponentSearchTest, InternalCallsAreFoundByNameAndRaiseForDestroyedSelves)
{
    InternalCallRegistrar();
    GameObject& go = Make("go");
    ScriptHost& host = AddScript<ScriptBase>(go);
    using FastPath = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr*);
    FastPath fastPath = reinterpret_cast<FastPath>(
        ScriptRuntime::LookupInternalCall("DavorEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)"));
    ASSERT_NE(fastPath, nullptr);
    ScriptingObjectPtr result[2] = {nullptr, nullptr};
    fastPath(Wrapper(go), TypeOf<ScriptBase>(), &result[1]);
    EXPECT_EQ(result[0], Wrapper(host));
    fastPath(Wrapper(go), TypeOf<S::Component>(), &result[1]);
    EXPECT_EQ(result[0], Wrapper(*go.QueryComponent<Transform>()));

    // Through the script runtime's call: a destroyed self raises the empty null-reference exception.
    using IsInvokingAll = bool (*)(ScriptingObjectPtr);
    auto isInvokingAll = reinterpret_cast<IsInvokingAll>(
        ScriptRuntime::LookupInternalCall("DavorEngine.MonoBehaviour::Internal_IsInvokingAll"));
    ASSERT_NE(isInvokingAll, nullptr);
    ScriptingObjectPtr dead = ScriptingObjectNew(S::ClassPtr<S::Behaviour>());
    bool raised = false;
    try
    {
        isInvokingAll(dead);
    }
    catch (const ScriptRuntime::ManagedException& exception)
    {
        raised = true;
        EXPECT_STREQ(exception.GetException()->GetClass()->name, "NullReferenceException");
    }
    EXPECT_TRUE(raised);
}

TEST_F(ComponentSearchTest, DelayedCallsRunByNameAndAreCancelledAndQueriedByName)
{
    GameObject& go = Make("go");
    ScriptHost& host = AddScript<ScriptDerived>(go); // the method lives in the base class
    ScriptHost& other = AddScript<ScriptBase>(go);
    InvokeDelayed(host, "Ping", 0.0f, 0.0f);
    InvokeDelayed(other, "Ping", 5.0f, 0.0f);
    EXPECT_TRUE(IsInvoking(host, "Ping"));
    EXPECT_FALSE(IsInvoking(host, "Pong"));
    EXPECT_TRUE(IsInvokingAll(host));
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Pings, 1);
    EXPECT_FALSE(IsInvoking(host, "Ping")); // a single call is gone after it ran

    // Methods that are missing or take parameters are skipped; a repeating entry keeps going.
    InvokeDelayed(host, "Missing", 0.0f, 1.0f);
    InvokeDelayed(host, "WithArgument", 0.0f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Pings, 1);
    EXPECT_TRUE(IsInvoking(host, "Missing"));
    CancelInvoke(host, "Missing");
    EXPECT_FALSE(IsInvoking(host, "Missing"));

    InvokeDelayed(host, "Ping", 3.0f, 0.0f);
    CancelInvokeAll(host);
    EXPECT_FALSE(IsInvokingAll(host));
    EXPECT_TRUE(IsInvoking(other, "Ping")); // other behaviours keep theirs

    // An exception is logged with the behaviour as context; no script instance, no call.
    LogRecorder log;
    InvokeDelayed(host, "Fails", 0.0f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "ping failed");
    host.SetCachedScriptingObject(nullptr);
    InvokeDelayed(host, "Ping", 0.0f, 0.0f);
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(s_Pings, 1);
}
} // namespace SearchTests
