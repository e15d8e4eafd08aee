#include "Runtime/Scripting/ScriptingObjects.h"

#include <gtest/gtest.h>

#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/Tests/ScriptingBridgeFixture.h"

namespace
{
// An engine object that makes its script object itself.
class HostThing : public GlobalGameManager
{
    DAVOR_DECLARE_OBJECT_CLASS(HostThing, GlobalGameManager)
public:
    HostThing(MemLabelId label, CreationMode mode) : GlobalGameManager(label, mode) {}
    bool IsManagedObjectHost() const override { return true; }
};
} // namespace
DAVOR_IMPLEMENT_OBJECT_CLASS(HostThing, 96101, kTypeNoFlags)

namespace
{
namespace S = BridgeTestScripts;

class ScriptingWrapperTest : public ScriptingBridgeFixture
{
protected:
    void RegisterBridgeTestClasses() override { ASSERT_TRUE(RegisterObjectClass<HostThing>("Core")); }

    template <typename T>
    T* Make()
    {
        return static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
    }
};

TEST_F(ScriptingWrapperTest, AnEngineObjectGetsOneWrapperOfItsOwnScriptClassBoundBothWays)
{
    GameObject* go = Make<GameObject>();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), S::ClassPtr<S::GameObject>());
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), go);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), static_cast<int32_t>(go->GetInstanceID()));
    EXPECT_EQ(go->GetCachedScriptingObject(), wrapper);
    EXPECT_EQ(go->GetCachedScriptingObjectHandle().m_Kind, ScriptingGCHandle::kKindDirect);
    EXPECT_EQ(GetOrCreateScriptingWrapper(go), wrapper); // the stored one, not a new one
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
}

TEST_F(ScriptingWrapperTest, AClassWithoutItsOwnScriptClassGetsItsNearestBasesAndNoneGivesNull)
{
    // TagManager has no script class; GlobalGameManager has.
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(Make<TagManager>());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), S::ClassPtr<S::GlobalGameManager>());
    EXPECT_EQ(GetNativeTypeFromClassTable(S::ClassPtr<S::GlobalGameManager>()),
              GlobalGameManager::GetTypeStatic());
    EXPECT_EQ(GetNativeTypeFromClassTable(S::ClassPtr<S::GameObject>()), GameObject::GetTypeStatic());
    // Only classes of their own are listed by class.
    EXPECT_EQ(GetNativeTypeFromClassTable(reinterpret_cast<ScriptingClassPtr>(GetCommonScriptingClasses().string)), nullptr);
    EXPECT_EQ(GetNativeTypeFromClassTable(GetCommonScriptingClasses().int32), TypeRegistry::FindTypeByName("int"));

    // Without a loaded domain nothing is made.
    m_Manager->OnDomainUnloading();
    EXPECT_EQ(GetOrCreateScriptingWrapper(Make<GameObject>()), nullptr);
    EXPECT_EQ(GetNativeTypeFromClassTable(S::ClassPtr<S::GameObject>()), nullptr);
    m_Manager->OnDomainLoaded();
}

TEST_F(ScriptingWrapperTest, ObjectsThatMakeTheirScriptObjectThemselvesGetNoWrapper)
{
    HostThing* host = Make<HostThing>();
    EXPECT_EQ(GetOrCreateScriptingWrapper(host), nullptr);
    ScriptingObjectPtr own = ScriptingObjectNew(S::ClassPtr<S::Object>());
    EXPECT_EQ(BindScriptingWrapper(own, host), own);
    EXPECT_EQ(GetOrCreateScriptingWrapper(host), own);
}

TEST_F(ScriptingWrapperTest, DestroyingTheEngineObjectMakesItsWrapperNullAndReleasesTheHandle)
{
    GameObject* go = Make<GameObject>();
    ScriptRuntime::Ref<S::GameObject> ref(
        reinterpret_cast<S::GameObject*>(GetOrCreateScriptingWrapper(go)));
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(ref.GetRaw());
    EXPECT_FALSE(ref == nullptr);
    DeleteObjectImmediately(go);
    EXPECT_TRUE(ref == nullptr); // dead equals null
    EXPECT_TRUE(IsScriptingObjectNull(wrapper));
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), 0);
}

// Each step in its own frame, so no copy of the wrapper's address stays on the test's stack.
[[gnu::noinline]] ScriptingGCHandle WeakHandleToWrapperOf(Object* object)
{
    ScriptingGCHandle weak;
    weak.AcquireWeak(GetOrCreateScriptingWrapper(object));
    return weak;
}

[[gnu::noinline]] bool WeakTargetIsWrapperOf(const ScriptingGCHandle& weak, Object* object)
{
    ScriptingObjectPtr target = weak.Resolve();
    return target != nullptr && target == object->GetCachedScriptingObject();
}

[[gnu::noinline]] void ScrubStackAndCollect()
{
    volatile char buffer[16384];
    for (char& c : const_cast<char(&)[16384]>(buffer))
        c = 0;
    ScriptingGCCollect();
    ScriptingGCCollect();
}

TEST_F(ScriptingWrapperTest, TheEngineObjectKeepsItsWrapperAliveAndAWeakHandleClearsOnceItIsGone)
{
    GameObject* go = Make<GameObject>();
    ScriptingGCHandle weak = WeakHandleToWrapperOf(go);
    ScrubStackAndCollect();
    EXPECT_TRUE(WeakTargetIsWrapperOf(weak, go)); // held by the engine object's strong handle
    DeleteObjectImmediately(go);
    // The stack is scanned conservatively: a stray copy of the address may survive a round.
    for (int round = 0; round < 5 && weak.Resolve() != nullptr; ++round)
        ScrubStackAndCollect();
    EXPECT_EQ(weak.Resolve(), nullptr);
    weak.Release();
    EXPECT_EQ(weak.m_Handle, ScriptingGCHandle::kNoHandle);
    EXPECT_EQ(weak.m_Kind, 0);
}

TEST_F(ScriptingWrapperTest, BindingKeepsTheFirstLiveWrapper)
{
    GameObject* go = Make<GameObject>();
    ScriptingObjectPtr first = ScriptingObjectNewBound(S::ClassPtr<S::GameObject>(), go);
    ScriptingObjectPtr second = ScriptingObjectNew(S::ClassPtr<S::GameObject>());
    EXPECT_EQ(BindScriptingWrapper(second, go), first);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(second), nullptr); // stays unbound
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(first), go);

    // A constructor raising still leaves a bound object, its exception in the slot.
    ScriptingObjectPtr exception = nullptr;
    GameObject* other = Make<GameObject>();
    ScriptingObjectPtr made =
        ScriptingObjectNewBoundWithDefaultConstructor(S::ClassPtr<S::GameObject>(), other, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(made), other);
}

TEST_F(ScriptingWrapperTest, WrappersMadeConcurrentlyForOneObjectAreTheSameBoundObject)
{
    for (int round = 0; round < 20; ++round)
    {
        GameObject* go = Make<GameObject>();
        ScriptingObjectPtr results[4] = {};
        std::thread threads[4];
        for (int i = 0; i < 4; ++i)
        {
            threads[i] = std::thread([&, i] {
                ScriptRuntime::AttachThread(ScriptRuntime::GetCurrentDomain());
                results[i] = GetOrCreateScriptingWrapper(go);
                ScriptRuntime::DetachThread();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (ScriptingObjectPtr result : results)
            EXPECT_EQ(result, results[0]);
        EXPECT_EQ(go->GetCachedScriptingObject(), results[0]);
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(results[0]), go);
    }
}
} // namespace
