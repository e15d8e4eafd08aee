// Test support for adding, destroying and cloning at run time: the object model started with
// game objects, real transforms and the delayed-call manager, stand-in component classes named
// like the classes of the requirement tables, and components and behaviours that record what
// happens to them in one trace.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Transform/Transform.h"

class TimeManager;
class DelayedCallManager;

namespace lifecycletest
{
// "awake go/Class 4", "willremove go/Class", "destroyed go/Class", "update go/Class", ...
std::vector<std::string>& Trace();

// A component that traces awake, deactivation, removal and deletion, and can run a hook at each.
class Traced : public Davor::Component
{
    DAVOR_DECLARE_OBJECT_CLASS(Traced, Davor::Component)
public:
    Traced(MemLabelId label, CreationMode mode) : Davor::Component(label, mode) {}
    ~Traced() override;
    void Reset() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(int32_t deactivateMode) override;
    void WillRemove() override;

    int32_t m_Value = 0;
    PPtr<Object> m_Target;
    std::function<void()> m_OnDeactivate;
    std::function<void()> m_OnWillRemove;

    DAVOR_DECLARE_OBJECT_TRANSFERS()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Named like the classes of the requirement tables.
#define LIFECYCLE_TEST_COMPONENT(Name, Base)                                \
    class Name : public Base                                                \
    {                                                                       \
        DAVOR_DECLARE_OBJECT_CLASS(Name, Base)                              \
    public:                                                                 \
        Name(MemLabelId label, CreationMode mode) : Base(label, mode) {}    \
    };
LIFECYCLE_TEST_COMPONENT(TestCamera, Traced)
LIFECYCLE_TEST_COMPONENT(TestFlareLayer, Traced)
LIFECYCLE_TEST_COMPONENT(TestCollider, Traced)
LIFECYCLE_TEST_COMPONENT(TestBoxCollider, TestCollider)
LIFECYCLE_TEST_COMPONENT(TestRigidbody2D, Traced)
LIFECYCLE_TEST_COMPONENT(TestCompositeCollider2D, Traced)
LIFECYCLE_TEST_COMPONENT(TestHingeJoint2D, Traced)
#undef LIFECYCLE_TEST_COMPONENT

// Set by a test: the next Reset of a TestCamera destroys the camera.
extern bool g_CameraDestroysItselfOnReset;
// Set by a test: the next run-time awake of a TestCamera destroys the camera.
extern bool g_CameraDestroysItselfOnRuntimeAwake;

class TracedBehaviour : public Behaviour
{
    DAVOR_DECLARE_OBJECT_CLASS(TracedBehaviour, Behaviour)
public:
    TracedBehaviour(MemLabelId label, CreationMode mode);
    ~TracedBehaviour() override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Deactivate(int32_t deactivateMode) override;

    std::function<void()> m_OnUpdate;
    std::function<void()> m_OnFixedUpdate;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

std::string Label(const Object& object);

class LifecycleFixture : public ObjectModelFixture
{
protected:
    void RegisterTestClasses() override;
    void SetUp() override;
    void TearDown() override;

    // A game object with a Transform, under parent (may be null), active.
    GameObject& Make(const char* name, GameObject* parent = nullptr);
    template <typename T>
    T& Add(GameObject& go)
    {
        T* component = static_cast<T*>(Object::CreateByType(T::GetTypeStatic(), T::GetTypeStatic()));
        go.AddComponentToList(*component);
        return *component;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }
    // Class names of the game object's components, in list order.
    static std::vector<std::string> ComponentNames(const GameObject& go);

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
} // namespace lifecycletest
